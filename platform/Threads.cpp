/*
 * Runs Win32-shaped threads on std::thread. CreateThread builds a shared ThreadObject, starts the
 * thread, and blocks until the new thread reports its system id. It then registers the object in
 * the open-handle map under the object's own address. When the routine returns, the thread stores
 * the exit code, sets signalled, wakes waiters and calls every thread-end listener. The wait,
 * exit-code and HasEnded calls reach the object through the map. CloseHandle only removes the
 * map's reference; the thread's own captured reference keeps the object alive until it finishes.
 */
#include "platform/Threads.h"

#include "platform/ThreadEnd.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <functional>
#include <unordered_map>

namespace {

// mutex guards signalled and exitCode, and ended is notified when signalled turns true. joinMutex
// keeps two waiters from joining the same std::thread at once.
struct ThreadObject {
  std::mutex mutex;
  std::condition_variable ended;
  bool signalled = false;
  DWORD exitCode = STILL_ACTIVE;
  std::mutex joinMutex;
  std::thread thread;

  // A joinable std::thread being destroyed would call std::terminate, and a thread dropping the
  // last reference cannot join itself; detaching covers both cases.
  ~ThreadObject() {
    // The last reference may be dropped by the thread itself.
    if (thread.joinable()) thread.detach();
  }
};

// Open handles. A handle keeps its object; so does the running thread.
std::mutex handlesMutex;
std::unordered_map<HANDLE, std::shared_ptr<ThreadObject>> openHandles;

// Returns a copy of the shared_ptr, so the object outlives a concurrent CloseHandle while the
// caller uses it.
std::shared_ptr<ThreadObject> FindThread(HANDLE handle) {
  std::lock_guard<std::mutex> lock(handlesMutex);
  const auto found = openHandles.find(handle);
  return found == openHandles.end() ? nullptr : found->second;
}

std::mutex listenersMutex;
std::unordered_map<int, std::function<void()>> listeners;
int nextListener = 1;

// Called only after the object's mutex is released, so a listener may call HasEnded.
void TellListeners() {
  std::lock_guard<std::mutex> lock(listenersMutex);
  for (const auto& entry : listeners) entry.second();
}

}  // namespace

namespace thread_end {

// A closed or unknown handle gives open false and the result false.
bool HasEnded(HANDLE handle, bool& open) {
  const std::shared_ptr<ThreadObject> object = FindThread(handle);
  open = object != nullptr;
  if (!open) return false;
  std::lock_guard<std::mutex> lock(object->mutex);
  return object->signalled;
}

// Ids start at 1 and only grow, so a removed id is never handed out again.
int AddListener(std::function<void()> notify) {
  std::lock_guard<std::mutex> lock(listenersMutex);
  const int id = nextListener++;
  listeners.emplace(id, std::move(notify));
  return id;
}

void RemoveListener(int id) {
  std::lock_guard<std::mutex> lock(listenersMutex);
  listeners.erase(id);
}

}  // namespace thread_end

DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                    DWORD flags, LPDWORD threadId) {
  if (routine == nullptr || (flags & CREATE_SUSPENDED) != 0) return nullptr;
  auto object = std::make_shared<ThreadObject>();
  // Only the new thread can read its own id, so the promise carries it back to the creator.
  std::promise<DWORD> started;
  std::future<DWORD> startedId = started.get_future();
  try {
    // The lambda's captured object is the running thread's own reference.
    object->thread = std::thread([object, routine, parameter, started = std::move(started)]() mutable {
      started.set_value(GetCurrentThreadId());
      const DWORD code = routine(parameter);
      {
        std::lock_guard<std::mutex> lock(object->mutex);
        object->exitCode = code;
        object->signalled = true;
        object->ended.notify_all();
      }
      TellListeners();
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  // Blocks until the thread has set its id; the routine may already be running or even finished.
  const DWORD id = startedId.get();
  if (threadId != nullptr) *threadId = id;
  HANDLE handle = object.get();
  std::lock_guard<std::mutex> lock(handlesMutex);
  openHandles.emplace(handle, std::move(object));
  return handle;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  const std::shared_ptr<ThreadObject> object = FindThread(handle);
  if (object == nullptr) return WAIT_FAILED;
  {
    std::unique_lock<std::mutex> lock(object->mutex);
    const auto isSignalled = [&object] { return object->signalled; };
    // The predicate absorbs spurious wakeups; with milliseconds 0 the state is checked once and an
    // unended thread gives WAIT_TIMEOUT at once.
    if (milliseconds == INFINITE) {
      object->ended.wait(lock, isSignalled);
    } else if (!object->ended.wait_for(lock, std::chrono::milliseconds(milliseconds), isSignalled)) {
      return WAIT_TIMEOUT;
    }
  }
  // The routine has returned; joining waits out the last instructions of the
  // thread, so that its code may be unloaded once the wait is over.
  std::lock_guard<std::mutex> join(object->joinMutex);
  // A listener runs on the ending thread and may wait on that thread's own handle; joining itself
  // would throw, so the join is skipped. A second waiter finds the thread already joined.
  if (object->thread.joinable() && object->thread.get_id() != std::this_thread::get_id())
    object->thread.join();
  return WAIT_OBJECT_0;
}

// Reports STILL_ACTIVE while the routine has not returned.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  const std::shared_ptr<ThreadObject> object = FindThread(thread);
  if (object == nullptr || exitCode == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(object->mutex);
  *exitCode = object->exitCode;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<ThreadObject> object;
  {
    std::lock_guard<std::mutex> lock(handlesMutex);
    const auto found = openHandles.find(handle);
    // Closing a handle twice gives FALSE the second time.
    if (found == openHandles.end()) return FALSE;
    // Moving the reference out lets the object's destructor run after handlesMutex is released.
    object = std::move(found->second);
    openHandles.erase(found);
  }
  // Dropped outside the lock: the object may end here.
  return TRUE;
}
