// Ctrl-C and requests to terminate (SIGINT and SIGTERM here; Ctrl-C, Ctrl-Break
// and the console's close on Windows) for a console program. The program ends
// as the request would have ended it; it may first leave a word on standard
// error. Whatever was being written is left to the files' own safety (a
// database rolls back an unfinished transaction on its next open).
#pragma once

// Installs the handler once for the process; later calls do nothing.
void InstallInterruptHandler();

// The text written to standard error when an interrupt arrives, or null for
// none. The text is not copied: it must stay valid until it is replaced.
void SetInterruptNotice(const char* notice);

// True when standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();
