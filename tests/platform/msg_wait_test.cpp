// Waiting for threads while the calling thread's messages still arrive: the
// shape a dialog needs to wait for a worker that sends it messages.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

#include "platform/Threads.h"
#include "platform/WinUser.h"

namespace {

constexpr UINT kPing = WM_USER + 7;

// Blocks the thread until its gate's promise is set, so the test decides when each thread ends.
DWORD WINAPI WaitForGate(LPVOID parameter) {
  static_cast<std::shared_future<void>*>(parameter)->wait();
  return 0;
}

// Ids of the threads RecordPing ran on; the test that reads them clears them first.
std::vector<DWORD> pingThreads;

LRESULT CALLBACK RecordPing(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kPing) {
    pingThreads.push_back(GetCurrentThreadId());
    return 42;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow() {
  // Registers the class once per process; if registration failed, every call returns nullptr.
  static const bool registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = RecordPing;
    windowClass.lpszClassName = u"MsgWaitTestWindow";
    return RegisterClassW(&windowClass) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowExW(0, u"MsgWaitTestWindow", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

TEST(MsgWaitTest, WakesForEndedThreadsOneOrAll) {
  std::promise<void> first, second;
  std::shared_future<void> firstGate = first.get_future().share();
  std::shared_future<void> secondGate = second.get_future().share();
  HANDLE threads[2] = {CreateThread(nullptr, 0, WaitForGate, &firstGate, 0, nullptr),
                       CreateThread(nullptr, 0, WaitForGate, &secondGate, 0, nullptr)};
  ASSERT_NE(threads[0], nullptr);
  ASSERT_NE(threads[1], nullptr);
  // Neither thread has ended, so a zero timeout returns WAIT_TIMEOUT even with every input kind
  // asked for.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, threads, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);

  second.set_value();
  // When waiting for any handle, the index of the ended one comes back, so the second thread gives
  // WAIT_OBJECT_0 + 1. With two handles, a message would give WAIT_OBJECT_0 + 2 instead.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, threads, FALSE, INFINITE, QS_SENDMESSAGE), WAIT_OBJECT_0 + 1);
  // When waiting for all handles, one thread still running is enough to time out.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, threads, TRUE, 0, QS_SENDMESSAGE), WAIT_TIMEOUT);
  first.set_value();
  EXPECT_EQ(MsgWaitForMultipleObjects(2, threads, TRUE, INFINITE, QS_SENDMESSAGE), WAIT_OBJECT_0);

  for (HANDLE thread : threads) {
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
  }
  // Closed handles and a count of zero both give WAIT_FAILED.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, threads, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);  // closed
  EXPECT_EQ(MsgWaitForMultipleObjects(0, threads, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
}

// The worker waits for this thread's answer; this thread waits for the
// worker. Handling what it sends while waiting lets both finish.
TEST(MsgWaitTest, SentMessagesAreHandledWhileWaitingForTheSender) {
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  pingThreads.clear();
  struct Work {
    HWND window;
    LRESULT answers = 0;
  } work{window};
  // Queued before the worker starts. The loop below asks only for sent messages, so this message
  // must not wake it.
  PostMessageW(window, WM_USER + 8, 0, 0);  // posted: must stay queued
  HANDLE worker = CreateThread(
      nullptr, 0,
      [](LPVOID parameter) -> DWORD {
        auto* w = static_cast<Work*>(parameter);
        for (int i = 0; i < 3; ++i) w->answers += SendMessageW(w->window, kPing, 0, 0);
        return 0;
      },
      &work, 0, nullptr);
  ASSERT_NE(worker, nullptr);
  int wakes = 0;
  for (;;) {
    // With one handle, WAIT_OBJECT_0 + 1 means a message was sent to this thread, and
    // WAIT_OBJECT_0 means the worker ended.
    const DWORD woken = MsgWaitForMultipleObjects(1, &worker, FALSE, INFINITE, QS_SENDMESSAGE);
    if (woken != WAIT_OBJECT_0 + 1) {
      EXPECT_EQ(woken, WAIT_OBJECT_0);
      break;
    }
    ++wakes;
    MSG message{};
    // Peeking without removing delivers the pending sent messages to RecordPing on this thread,
    // which answers the worker's SendMessageW; posted messages stay queued.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  }
  EXPECT_GE(wakes, 1);
  EXPECT_EQ(work.answers, 3 * 42);
  // All three pings ran on this thread and answered 42 each.
  EXPECT_EQ(pingThreads, std::vector<DWORD>(3, GetCurrentThreadId()));
  // Handling the sent ones took nothing that was posted.
  MSG posted{};
  EXPECT_TRUE(PeekMessageW(&posted, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(posted.message, WM_USER + 8u);
  CloseHandle(worker);
  DestroyWindow(window);
}

TEST(MsgWaitTest, PostedInputWakesOnlyWhenAskedFor) {
  std::promise<void> never;
  std::shared_future<void> gate = never.get_future().share();
  HANDLE thread = CreateThread(nullptr, 0, WaitForGate, &gate, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  PostMessageW(nullptr, WM_USER + 9, 0, 0);
  // A posted message does not wake a wait for sent messages only, but it does wake a wait for all
  // input.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &thread, FALSE, 0, QS_SENDMESSAGE), WAIT_TIMEOUT);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  MSG message{};
  // Taking the message off leaves this thread's queue empty.
  EXPECT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  // Setting the gate lets the thread end so it can be waited for.
  never.set_value();
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

// Messages posted to a window that is then destroyed must not reach a later
// window that happens to get the same handle.
TEST(MsgWaitTest, DestroyedWindowsPostedMessagesAreDropped) {
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  HWND other = MakeWindow();
  ASSERT_NE(other, nullptr);
  // Both windows get a posted message, and the first window is destroyed before either message is
  // read.
  PostMessageW(window, WM_CLOSE, 0, 0);
  PostMessageW(other, WM_USER + 10, 0, 0);
  DestroyWindow(window);
  MSG message{};
  // Only the other window's message is left; the one for the destroyed window was dropped.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, other);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(other);
}

}  // namespace
