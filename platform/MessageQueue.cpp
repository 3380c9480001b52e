// The message queue of each thread: posted messages, messages sent from other
// threads (handled whenever the owner looks for messages or waits on a send
// of its own) and timers.
#include <algorithm>

#include "platform/ThreadEnd.h"
#include "platform/Threads.h"
#include "platform/WindowRecord.h"

namespace window_layer {

// A SendMessage between threads, shared by the sender and the owner's queue. The sender waits
// until done turns true.
struct SentMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // The sender's own queue: its mutex guards result and done, and its condition wakes the waiting
  // sender.
  std::shared_ptr<ThreadQueue> replyTo;
  LRESULT result = 0;
  bool done = false;
};

namespace {

// Setting done under the sender's mutex keeps the answer from slipping in between the sender's
// check of done and its wait. The notify may follow after the unlock.
void Reply(SentMessage& sent, LRESULT result) {
  ThreadQueue& sender = *sent.replyTo;
  {
    std::lock_guard<std::mutex> lock(sender.mutex);
    sent.result = result;
    sent.done = true;
  }
  sender.wake.notify_all();
}

// Handles the oldest message sent to this thread; the lock is released meanwhile.
bool ServeOneSent(ThreadQueue& queue, std::unique_lock<std::mutex>& lock) {
  if (queue.sent.empty()) return false;
  const std::shared_ptr<SentMessage> sent = queue.sent.front();
  queue.sent.pop_front();
  // The window procedure runs unlocked, so it may post or send to this same thread without
  // deadlocking on the queue mutex.
  lock.unlock();
  const LRESULT result = CallWindowRecord(sent->window, sent->message, sent->wParam, sent->lParam);
  Reply(*sent, result);
  lock.lock();
  return true;
}

// When the thread ends, its windows go and waiting senders get 0.
struct QueueOwner {
  std::shared_ptr<ThreadQueue> queue;

  // Runs when the owning thread ends. Marking the queue closed makes later posts return FALSE and
  // sends return 0. The queue object lives on while window records or senders still share it.
  ~QueueOwner() {
    if (queue == nullptr) return;
    std::deque<std::shared_ptr<SentMessage>> unanswered;
    {
      std::lock_guard<std::mutex> lock(queue->mutex);
      queue->closed = true;
      unanswered.swap(queue->sent);
    }
    // These sends are answered outside this queue's lock, since Reply takes each sender's own
    // mutex.
    for (const auto& sent : unanswered) Reply(*sent, 0);
    ForgetThreadWindows(queue->threadId);
  }
};

// Its destructor marks the thread's end for the message layer.
thread_local QueueOwner currentQueue;

bool Matches(const MSG& message, HWND window, UINT min, UINT max) {
  if (window != nullptr && message.hwnd != window) return false;
  // A null window matches every window. A 0..0 range matches every message; otherwise both bounds
  // are inclusive, so WM_TIMER..WM_TIMER takes only timer ticks.
  if (min == 0 && max == 0) return true;
  return message.message >= min && message.message <= max;
}

DWORD TickCount() {
  using namespace std::chrono;
  // Milliseconds of the steady clock cut to 32 bits, so only differences mean anything, and they
  // wrap after about 49.7 days.
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Takes the next message for the caller, if any. Order: posted messages,
// then WM_QUIT, then a due timer.
bool TakeMessage(ThreadQueue& queue, MSG* out, HWND window, UINT min, UINT max, bool remove) {
  const auto posted = std::find_if(queue.posted.begin(), queue.posted.end(),
                                   [&](const MSG& m) { return Matches(m, window, min, max); });
  if (posted != queue.posted.end()) {
    *out = *posted;
    if (remove) queue.posted.erase(posted);
    return true;
  }
  // WM_QUIT comes only when no posted message matches, and it ignores the window and range filter.
  if (queue.quit) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, TickCount()};
    if (remove) queue.quit = false;
    return true;
  }
  const auto now = std::chrono::steady_clock::now();
  for (Timer& timer : queue.timers) {
    const MSG tick{timer.window, WM_TIMER, timer.id, 0, TickCount()};
    if (timer.due <= now && Matches(tick, window, min, max)) {
      *out = tick;
      // The next tick is counted from now, not from the missed due time, so a late loop gets one
      // WM_TIMER rather than a backlog. A peek leaves the timer due.
      if (remove) timer.due = now + timer.period;
      return true;
    }
  }
  return false;
}

// Finds (or waits for) the next message; handles sent messages on the way.
bool NextMessage(MSG* out, HWND window, UINT min, UINT max, bool remove, bool wait) {
  ThreadQueue& queue = *CurrentQueue();
  std::unique_lock<std::mutex> lock(queue.mutex);
  for (;;) {
    // Every waiting sent message is handled before any posted one is looked at.
    if (ServeOneSent(queue, lock)) continue;
    if (TakeMessage(queue, out, window, min, max, remove)) return true;
    if (!wait) return false;
    // Any wake simply runs the loop again. With timers, the wait ends no later than the earliest
    // due time.
    if (queue.timers.empty()) {
      queue.wake.wait(lock);
    } else {
      auto next = queue.timers.front().due;
      for (const Timer& timer : queue.timers) next = std::min(next, timer.due);
      queue.wake.wait_until(lock, next);
    }
  }
}

}  // namespace

std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (currentQueue.queue == nullptr) {
    currentQueue.queue = std::make_shared<ThreadQueue>();
    currentQueue.queue->threadId = GetCurrentThreadId();
  }
  return currentQueue.queue;
}

void DropTimers(ThreadQueue& queue, HWND window) {
  std::lock_guard<std::mutex> lock(queue.mutex);
  queue.timers.erase(std::remove_if(queue.timers.begin(), queue.timers.end(),
                                    [window](const Timer& t) { return t.window == window; }),
                     queue.timers.end());
}

void DropPosted(ThreadQueue& queue, HWND window) {
  std::lock_guard<std::mutex> lock(queue.mutex);
  queue.posted.erase(std::remove_if(queue.posted.begin(), queue.posted.end(),
                                    [window](const MSG& m) { return m.hwnd == window; }),
                     queue.posted.end());
}

}  // namespace window_layer

using window_layer::CurrentQueue;
using window_layer::FindWindowRecord;
using window_layer::ThreadQueue;

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto record = FindWindowRecord(window);
  if (record == nullptr) return 0;
  // A send to a window of the calling thread calls its procedure at once, without queueing.
  if (record->threadId == GetCurrentThreadId())
    return window_layer::CallWindowRecord(window, message, wParam, lParam);

  auto sent = std::make_shared<window_layer::SentMessage>();
  *sent = window_layer::SentMessage{window, message, wParam, lParam, CurrentQueue(), 0, false};
  ThreadQueue& target = *record->queue;
  {
    std::lock_guard<std::mutex> lock(target.mutex);
    if (target.closed) return 0;
    target.sent.push_back(sent);
  }
  target.wake.notify_all();

  // Wait for the answer; what other threads send to this one meanwhile is
  // handled, so two threads sending to each other do not wait forever.
  ThreadQueue& own = *sent->replyTo;
  std::unique_lock<std::mutex> lock(own.mutex);
  // Only sent messages are handled while waiting; posted messages stay queued until this thread
  // looks for them.
  while (!sent->done) {
    if (window_layer::ServeOneSent(own, lock)) continue;
    own.wake.wait(lock);
  }
  return sent->result;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> queue;
  // A null window posts a thread message to the calling thread's own queue. DispatchMessageW
  // ignores such messages.
  if (window == nullptr) {
    queue = CurrentQueue();
  } else {
    const auto record = FindWindowRecord(window);
    if (record == nullptr) return FALSE;
    queue = record->queue;
  }
  {
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (queue->closed) return FALSE;
    queue->posted.push_back(MSG{window, message, wParam, lParam, window_layer::TickCount()});
  }
  queue->wake.notify_all();
  return TRUE;
}

BOOL GetMessageW(MSG* message, HWND window, UINT min, UINT max) {
  if (message == nullptr) return FALSE;
  window_layer::NextMessage(message, window, min, max, true, true);
  // Blocks until a message arrives, so the answer is TRUE for every message but WM_QUIT. A null
  // message pointer also gives FALSE.
  return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* message, HWND window, UINT min, UINT max, UINT remove) {
  if (message == nullptr) return FALSE;
  // Never waits, but still handles sent messages. The message is removed only when the PM_REMOVE
  // bit is set.
  return window_layer::NextMessage(message, window, min, max, (remove & PM_REMOVE) != 0, false) ? TRUE
                                                                                                : FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* message) {
  // The procedure is called directly through CallWindowRecord; thread messages with a null window
  // give 0.
  if (message == nullptr || message->hwnd == nullptr) return 0;
  return window_layer::CallWindowRecord(message->hwnd, message->message, message->wParam,
                                        message->lParam);
}

// This is a flag, not a queued message: at most one WM_QUIT is pending, and a second call before
// it is taken replaces the exit code.
void PostQuitMessage(int exitCode) {
  ThreadQueue& queue = *CurrentQueue();
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.quit = true;
    queue.quitCode = exitCode;
  }
  queue.wake.notify_all();
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, void*) {
  const auto record = FindWindowRecord(window);
  // Only windows of the calling thread may get timers, and id 0 is refused; 0 is the failure
  // answer.
  if (record == nullptr || record->threadId != GetCurrentThreadId() || id == 0) return 0;
  ThreadQueue& queue = *record->queue;
  // Periods below 10 ms become 10 ms, so an elapse of 0 or 5 both tick every 10 ms.
  const auto period = std::chrono::milliseconds(std::max<UINT>(elapse, 10));
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    const auto due = std::chrono::steady_clock::now() + period;
    const auto existing = std::find_if(queue.timers.begin(), queue.timers.end(), [&](const auto& t) {
      return t.window == window && t.id == id;
    });
    // A timer with the same window and id is replaced, which restarts its countdown.
    if (existing != queue.timers.end())
      *existing = window_layer::Timer{window, id, period, due};
    else
      queue.timers.push_back(window_layer::Timer{window, id, period, due});
  }
  queue.wake.notify_all();
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  const auto record = FindWindowRecord(window);
  if (record == nullptr) return FALSE;
  ThreadQueue& queue = *record->queue;
  std::lock_guard<std::mutex> lock(queue.mutex);
  const auto before = queue.timers.size();
  queue.timers.erase(std::remove_if(queue.timers.begin(), queue.timers.end(),
                                    [&](const auto& t) { return t.window == window && t.id == id; }),
                     queue.timers.end());
  // TRUE only when a timer was removed. Unlike SetTimer, this does not check which thread is
  // calling.
  return queue.timers.size() != before ? TRUE : FALSE;
}

namespace {

// Whether the queue holds input of the kinds in wakeMask. Called with its lock held.
bool HasInput(const ThreadQueue& queue, DWORD wakeMask) {
  // Only the send, post and timer bits are looked at. A pending WM_QUIT counts as posted input.
  if ((wakeMask & QS_SENDMESSAGE) != 0 && !queue.sent.empty()) return true;
  if ((wakeMask & QS_POSTMESSAGE) != 0 && (!queue.posted.empty() || queue.quit)) return true;
  if ((wakeMask & QS_TIMER) != 0) {
    const auto now = std::chrono::steady_clock::now();
    for (const window_layer::Timer& timer : queue.timers)
      if (timer.due <= now) return true;
  }
  return false;
}

// WAIT_OBJECT_0 + i for the first ended handle (or WAIT_OBJECT_0 when
// waitAll and all ended), WAIT_FAILED for a handle that is not open,
// WAIT_TIMEOUT when the wait must go on.
DWORD EndedHandles(DWORD count, const HANDLE* handles, BOOL waitAll) {
  DWORD ended = 0;
  DWORD first = count;
  for (DWORD i = 0; i < count; ++i) {
    bool open = false;
    if (thread_end::HasEnded(handles[i], open)) {
      ++ended;
      if (first == count) first = i;
    }
    // A handle that is not open fails the whole wait, even when an earlier handle has ended.
    if (!open) return WAIT_FAILED;
  }
  if (waitAll) return ended == count ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  // For example, with two handles and only the second ended, the answer is WAIT_OBJECT_0 + 1
  // without waitAll and WAIT_TIMEOUT with it.
  return first < count ? WAIT_OBJECT_0 + first : WAIT_TIMEOUT;
}

}  // namespace

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
  if (count == 0 || handles == nullptr) return WAIT_FAILED;
  const std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  // A thread that ends wakes this queue, under its lock, so no end is missed
  // between looking and waiting.
  const std::weak_ptr<ThreadQueue> watched = queue;
  // The listener keeps only a weak pointer, so it wakes the queue if the queue still exists and
  // otherwise does nothing.
  const int listener = thread_end::AddListener([watched] {
    if (const auto target = watched.lock()) {
      std::lock_guard<std::mutex> lock(target->mutex);
      target->wake.notify_all();
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  DWORD result = WAIT_TIMEOUT;
  {
    std::unique_lock<std::mutex> lock(queue->mutex);
    for (;;) {
      result = EndedHandles(count, handles, waitAll);
      // Ended handles are checked before input, so they win when both are ready.
      if (result != WAIT_TIMEOUT) break;
      if (HasInput(*queue, wakeMask)) {
        result = WAIT_OBJECT_0 + count;
        break;
      }
      // A zero timeout checks once and then returns WAIT_TIMEOUT.
      if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline) break;
      // Wake for the deadline, and for the next timer when timers count.
      auto wakeAt = milliseconds == INFINITE ? std::chrono::steady_clock::time_point::max() : deadline;
      if ((wakeMask & QS_TIMER) != 0)
        for (const window_layer::Timer& timer : queue->timers) wakeAt = std::min(wakeAt, timer.due);
      // A plain wait is used when there is no deadline and no timer to wake for.
      if (wakeAt == std::chrono::steady_clock::time_point::max())
        queue->wake.wait(lock);
      else
        queue->wake.wait_until(lock, wakeAt);
    }
  }
  thread_end::RemoveListener(listener);
  return result;
}
