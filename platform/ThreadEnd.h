// Inside the platform: telling waiters that a thread has ended, so that a
// wait for threads and messages together needs no polling. Only platform/
// includes this.
#pragma once

#include <functional>

#include "platform/Win32Types.h"

namespace thread_end {

// True once the thread behind handle has returned from its routine (it may
// still be leaving its last instructions); open receives whether the handle
// is open at all. Never waits.
bool HasEnded(HANDLE handle, bool& open);

// Calls notify on every ending thread, right after its handle is signalled,
// until removed. notify must not wait for the ending thread.
int AddListener(std::function<void()> notify);
void RemoveListener(int id);

}  // namespace thread_end
