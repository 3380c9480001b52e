/*
 * Checks the window and message layer against Windows messaging behaviour. One window class is
 * registered for the whole process. Its procedure TestProc records into a Log reached through the
 * global theLog, which each test points at its own log_ in SetUp and clears in TearDown. The tests
 * cover same-thread and cross-thread SendMessageW, posted and thread messages, PeekMessageW
 * filters, destruction order, default text and close handling, dialogs and timers. Many of them
 * pump with PumpUntilStop until a posted kStop arrives.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/Threads.h"
#include "platform/WinUser.h"

namespace {

constexpr UINT kTimes6 = WM_USER + 1;     // answers wParam * 6
constexpr UINT kStop = WM_USER + 2;       // ends the test's message loop
constexpr UINT kAskBack = WM_USER + 3;    // sends kTimes6 to the window in lParam, answers + 1
constexpr UINT kRemember = WM_USER + 4;   // keeps (message, wParam) in the log

struct Log {
  std::mutex mutex;
  std::vector<std::pair<UINT, WPARAM>> entries;
  std::vector<DWORD> threads;  // the thread each kTimes6 ran on
};
// Valid only between SetUp and TearDown; TestProc dereferences it for every message it logs.
Log* theLog = nullptr;

LRESULT CALLBACK TestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kTimes6: {
      // The lock matters because a window created on a worker thread runs this procedure on that
      // thread while the main thread may also be logging.
      std::lock_guard<std::mutex> lock(theLog->mutex);
      theLog->threads.push_back(GetCurrentThreadId());
      return static_cast<LRESULT>(wParam * 6);
    }
    case kAskBack:
      // With wParam 5 the inner send answers 30, and this returns 31.
      return SendMessageW(reinterpret_cast<HWND>(lParam), kTimes6, wParam, 0) + 1;
    case WM_DESTROY:
    case WM_NCDESTROY:
    case kRemember: {
      std::lock_guard<std::mutex> lock(theLog->mutex);
      theLog->entries.emplace_back(message, wParam);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    theLog = &log_;
    static const WNDCLASSW testClass{0, TestProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"LedgerlineTestWindow"};
    // Static locals register the class once per process. A second RegisterClassW with the same
    // name fails, as the last test checks.
    static const ATOM registered = RegisterClassW(&testClass);
    ASSERT_NE(registered, 0);
  }
  void TearDown() override { theLog = nullptr; }

  static HWND Create(HWND parent = nullptr, int id = 0) {
    // A parent makes the window a child, and the id travels in the menu argument as its control
    // id.
    return CreateWindowExW(0, u"LedgerlineTestWindow", u"title", parent != nullptr ? WS_CHILD : 0, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
  }
  // Dispatches messages until kStop arrives; returns the messages seen.
  static std::vector<MSG> PumpUntilStop() {
    std::vector<MSG> seen;
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0)) {
      seen.push_back(message);
      // kStop is kept in the result but never dispatched. GetMessageW also ends the loop on
      // WM_QUIT.
      if (message.message == kStop) break;
      DispatchMessageW(&message);
    }
    return seen;
  }

  Log log_;
};

TEST_F(WindowTest, SendOnTheWindowsThreadCallsTheProcedureDirectly) {
  HWND window = Create();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(SendMessageW(window, kTimes6, 7, 0), 42);
  ASSERT_EQ(log_.threads.size(), 1u);
  EXPECT_EQ(log_.threads[0], GetCurrentThreadId());
  EXPECT_TRUE(DestroyWindow(window));
}

TEST_F(WindowTest, SendFromAnotherThreadRunsOnTheWindowsThreadAndWaitsForTheAnswer) {
  HWND window = Create();
  LRESULT answer = 0;
  DWORD senderThread = 0;
  // The sender blocks inside SendMessageW until this thread's pump handles the message. It posts
  // kStop only after the answer arrives, so the pump cannot stop first.
  std::thread sender([&] {
    senderThread = GetCurrentThreadId();
    answer = SendMessageW(window, kTimes6, 7, 0);
    PostMessageW(window, kStop, 0, 0);
  });
  PumpUntilStop();
  sender.join();
  EXPECT_EQ(answer, 42);
  ASSERT_EQ(log_.threads.size(), 1u);
  EXPECT_EQ(log_.threads[0], GetCurrentThreadId());
  EXPECT_NE(log_.threads[0], senderThread);
  DestroyWindow(window);
}

TEST_F(WindowTest, ASenderStillAnswersWhatIsSentToItsOwnWindows) {
  // The worker sends to the main window, whose handler sends back to the
  // worker's window while the worker waits: neither waits forever.
  HWND mainWindow = Create();
  LRESULT answer = 0;
  std::thread worker([&] {
    HWND workerWindow = Create();
    // While the worker waits here, the main window's handler sends kTimes6 to workerWindow. The
    // worker must handle that incoming send during its own wait, or both threads would block.
    answer = SendMessageW(mainWindow, kAskBack, 5, reinterpret_cast<LPARAM>(workerWindow));
    DestroyWindow(workerWindow);
    PostMessageW(mainWindow, kStop, 0, 0);
  });
  PumpUntilStop();
  worker.join();
  EXPECT_EQ(answer, 31);
  DestroyWindow(mainWindow);
}

TEST_F(WindowTest, SendToAWindowWhoseThreadEndedAnswersZero) {
  HWND orphan = nullptr;
  // The window goes with its owning thread, so afterwards sends to it answer 0 and posts fail.
  std::thread owner([&] { orphan = Create(); });
  owner.join();
  EXPECT_FALSE(IsWindow(orphan));
  EXPECT_EQ(SendMessageW(orphan, kTimes6, 7, 0), 0);
  EXPECT_FALSE(PostMessageW(orphan, kRemember, 1, 0));
}

TEST_F(WindowTest, PostedMessagesArriveInOrderAfterSentOnesAndBeforeQuit) {
  HWND window = Create();
  PostMessageW(window, kRemember, 1, 0);
  std::thread poster([&] {
    PostMessageW(window, kRemember, 2, 0);
    PostMessageW(window, kRemember, 3, 0);
  });
  poster.join();
  // With a null window the message goes to the thread's own queue, yet it keeps its place among
  // the window's posted messages.
  PostMessageW(nullptr, kRemember, 4, 0);  // a message for the thread itself
  PostQuitMessage(9);
  // Posted after the quit request, it still arrives before WM_QUIT. WM_QUIT comes only once no
  // posted messages remain, and it is delivered once, as the final peek shows.
  PostMessageW(window, kRemember, 5, 0);

  std::vector<WPARAM> order;
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0)) order.push_back(message.wParam);
  EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 3, 4, 5}));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 9u);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(window);
}

TEST_F(WindowTest, PeekCanLeaveTheMessageOrFilterByWindow) {
  HWND first = Create();
  HWND second = Create();
  PostMessageW(first, kRemember, 1, 0);
  PostMessageW(second, kRemember, 2, 0);
  MSG message{};
  // Filtering by second skips first's earlier message. PM_NOREMOVE leaves the message for the next
  // call to take.
  ASSERT_TRUE(PeekMessageW(&message, second, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.wParam, 2u);
  ASSERT_TRUE(PeekMessageW(&message, second, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, first);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(first);
  DestroyWindow(second);
}

TEST_F(WindowTest, DestroyGoesParentChildThenFinalNoticesAndForgetsTheWindows) {
  HWND parent = Create();
  HWND child = Create(parent, 6126);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetDlgItem(parent, 6126), child);
  EXPECT_EQ(GetParent(child), parent);
  EXPECT_EQ(GetDlgCtrlID(child), 6126);

  EXPECT_TRUE(DestroyWindow(parent));
  // Entries carry no window, so only the order is checked: both WM_DESTROY notices, then both
  // WM_NCDESTROY.
  EXPECT_EQ(log_.entries, (std::vector<std::pair<UINT, WPARAM>>{
                              {WM_DESTROY, 0}, {WM_DESTROY, 0}, {WM_NCDESTROY, 0}, {WM_NCDESTROY, 0}}));
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(WindowTest, OnlyTheOwnerMayDestroyAWindow) {
  HWND window = Create();
  BOOL destroyed = TRUE;
  // DestroyWindow from a thread that does not own the window fails and leaves the window alive.
  std::thread other([&] { destroyed = DestroyWindow(window); });
  other.join();
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(IsWindow(window));
  DestroyWindow(window);
}

TEST_F(WindowTest, DefaultProcessingKeepsTextAndCloseDestroys) {
  HWND window = Create();
  char16_t text[16] = {};
  EXPECT_EQ(GetWindowTextW(window, text, 16), 5);
  EXPECT_EQ(std::u16string(text), u"title");
  EXPECT_TRUE(SetWindowTextW(window, u"l'été 😀"));
  // 8 counts UTF-16 units: six for the letters, apostrophe and space, and two for the emoji's
  // surrogate pair.
  EXPECT_EQ(GetWindowTextLengthW(window), 8);
  // A buffer of 4 holds 3 units plus the terminator.
  EXPECT_EQ(GetWindowTextW(window, text, 4), 3);  // cut to the buffer
  EXPECT_EQ(std::u16string(text), u"l'é");

  // Default processing of WM_CLOSE destroys the window.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowTest, DialogDefaultTurnsCloseIntoTheCancelCommand) {
  HWND dialog = CreateWindowExW(0, WC_DIALOG, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  // The dialog class's default answers WM_CLOSE by posting WM_COMMAND with IDCANCEL, leaving the
  // dialog open.
  SendMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(dialog));
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, dialog, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_COMMAND);
  EXPECT_EQ(LOWORD(message.wParam), static_cast<WORD>(IDCANCEL));
  DestroyWindow(dialog);
}

TEST_F(WindowTest, TimerTicksArriveForTheWindowUntilKilled) {
  HWND window = Create();
  // A window timer answers with its own id. GetMessageW then waits for the first tick.
  ASSERT_EQ(SetTimer(window, 5, 10, nullptr), 5u);
  MSG message{};
  ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, WM_TIMER);
  EXPECT_EQ(message.hwnd, window);
  EXPECT_EQ(message.wParam, 5u);
  EXPECT_TRUE(KillTimer(window, 5));
  // Killing the same timer a second time fails.
  EXPECT_FALSE(KillTimer(window, 5));
  DestroyWindow(window);
}

TEST_F(WindowTest, UnknownClassesAndWindowsAreRefused) {
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  const WNDCLASSW again{0, TestProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"LedgerlineTestWindow"};
  EXPECT_EQ(RegisterClassW(&again), 0);
  EXPECT_EQ(SendMessageW(nullptr, kTimes6, 1, 0), 0);
  EXPECT_FALSE(IsWindow(nullptr));
}

}  // namespace
