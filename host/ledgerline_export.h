// The module's one export, called by the host once for the signed-in user.
#pragma once

#if defined(_WIN32)
#define LLA_API extern "C" __declspec(dllexport)
#else
#define LLA_API extern "C" __attribute__((visibility("default")))
#endif

// Carries the user's history from message.db into message.2.db unless the
// export ledger shows that nothing is left to do. Always 0. A call made while
// another call runs in the process (from the host's windows during the
// dialog, or from another thread) does nothing and returns at once.
LLA_API int LLA_ImportMessage();
