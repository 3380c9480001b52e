// The real progress dialog under wine: the module, loaded as a client loads
// it, shows dialog 1000 with its bar 6126 while the worker copies a sample
// history; Escape, Enter and closing are refused while the worker runs; the
// bar reaches 42 and the dialog closes itself before the call returns. When
// the host ends the dialog otherwise (destroys it, or quits), the call ends
// too; a call made while another runs does nothing.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/host_standin.h"
#include "cli/keyed_database.h"
#include "cli/sample_history.h"
#include "import/import_run.h"
#include "import/registry.h"
#include "import/session.h"
#include "schema/schema_text.h"

namespace {

constexpr int kProgressBarId = 6126;
constexpr UINT kDialogEnd = 0x7FEF;  // the module's base dialog announces its end with this
constexpr UINT kInstallWatch = WM_APP + 1;
constexpr UINT kFlush = WM_APP + 2;
constexpr UINT kDestroyDialog = WM_APP + 3;  // lParam: the dialog
constexpr UINT kHostAction = WM_APP + 4;
constexpr const wchar_t* kCaption = L"Importing message history";
// A history whose run is short: enough where what is checked happens inside
// the worker's first message, however long the run.
constexpr long long kSmallHistory = 400;

// What the dialog did, recorded on its own thread; the bar's position with each.
struct Seen {
  UINT message;
  WPARAM wParam;
  LRESULT position;
};

std::mutex seenMutex;
std::vector<Seen> seen;
LRESULT positionAtDestroy = -1;
HANDLE flushed = nullptr;
// Runs once on the dialog's thread when the watch sees the worker's first
// progress message, after the dialog has handled it and the worker has its
// answer (the worker goes on meanwhile, as it does once a host's handler returns).
std::function<void(HWND)> onFirstProgress;
LRESULT positionAtFirstProgress = -1;
// What a host window of the test does when told to (kHostAction).
std::function<void()> hostAction;

std::vector<Seen> SeenSoFar() {
  std::lock_guard<std::mutex> lock(seenMutex);
  return seen;
}

LRESULT BarPosition(HWND dialog) { return SendMessageW(GetDlgItem(dialog, kProgressBarId), PBM_GETPOS, 0, 0); }

// Watches the dialog from inside: the outermost subclass sees each message first.
LRESULT CALLBACK WatchDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == WM_COMMAND || message == kDialogEnd) {
    std::lock_guard<std::mutex> lock(seenMutex);
    seen.push_back({message, message == WM_COMMAND ? LOWORD(wParam) : wParam, BarPosition(dialog)});
  } else if (message == WM_DESTROY) {
    positionAtDestroy = BarPosition(dialog);
  } else if (message == WM_IMPORT_PROGRESS && onFirstProgress) {
    const LRESULT result = DefSubclassProc(dialog, message, wParam, lParam);
    positionAtFirstProgress = BarPosition(dialog);
    ReplyMessage(result);
    std::exchange(onFirstProgress, nullptr)(dialog);
    return result;
  }
  return DefSubclassProc(dialog, message, wParam, lParam);
}

// A window of the test on the dialog's thread: it installs the watch there,
// and answers a flush once everything posted before it has been handled.
LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kInstallWatch) return SetWindowSubclass(reinterpret_cast<HWND>(lParam), &WatchDialog, 1, 0);
  if (message == kFlush) {
    SetEvent(flushed);
    return 0;
  }
  if (message == kDestroyDialog) return DestroyWindow(reinterpret_cast<HWND>(lParam));
  if (message == kHostAction && hostAction) hostAction();
  return DefWindowProcW(window, message, wParam, lParam);
}

std::string Utf8Of(const std::wstring& wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length) - 1);
  return text;
}

// The dialog of this process (another program's import may show one too).
HWND OwnDialog() {
  for (HWND window = FindWindowW(nullptr, kCaption); window != nullptr;
       window = FindWindowExW(nullptr, window, nullptr, kCaption)) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Shown only once it is whole: the system makes the dialog's window
    // before its controls, and the dialog sets its bar up afterwards.
    if (process == GetCurrentProcessId() && IsWindowVisible(window)) return window;
  }
  return nullptr;
}

// This process's dialogs, shown or not.
int OwnDialogCount() {
  int count = 0;
  for (HWND window = FindWindowW(nullptr, kCaption); window != nullptr;
       window = FindWindowExW(nullptr, window, nullptr, kCaption)) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    count += process == GetCurrentProcessId() ? 1 : 0;
  }
  return count;
}

// Watches this process's dialog from the moment it is shown, before its loop
// handles anything the worker sends: a hook on the dialog's thread sees
// WM_SHOWWINDOW before the dialog does.
HHOOK showHook = nullptr;

LRESULT CALLBACK WatchWhenShown(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && sent->message == WM_SHOWWINDOW && sent->wParam != FALSE) {
    wchar_t caption[64] = {};
    GetWindowTextW(sent->hwnd, caption, 64);
    if (std::wstring(caption) == kCaption) SetWindowSubclass(sent->hwnd, &WatchDialog, 1, 0);
  }
  return CallNextHookEx(showHook, code, wParam, lParam);
}

// The export's result, and whether it returned only once a WM_QUIT of the
// test's own (after a minute) ended its loop.
struct CallOutcome {
  int result = -1;
  bool rescued = false;
};

// A call of the export from another thread (CreateThread's routine) and its result.
int (*exportForOtherThread)() = nullptr;
int otherThreadResult = -1;
DWORD WINAPI CallFromOtherThread(LPVOID) {
  otherThreadResult = exportForOtherThread();
  return 0;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // Spaces and characters beyond ASCII on the way to both files.
    directory_ = std::wstring(temp) + L"ledgerline dialog \u00dcn\u00efc\u00f6d\u00e9 \u5bf9\u8bdd " +
                 std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(directory_.c_str(), nullptr)) << "a fresh user directory";
    FreshHistory();
    host_standin::SetUserDirectory(Utf8Of(directory_));
    host_standin::SetUserId(kSampleUserId);

    module_ = LoadLibraryW(L"ledgerline.dll");
    ASSERT_NE(module_, nullptr) << "ledgerline.dll beside the test";
    importMessage_ = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(module_, "LLA_ImportMessage")));
    ASSERT_NE(importMessage_, nullptr);

    flushed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    WNDCLASSW probeClass{};
    probeClass.lpfnWndProc = &ProbeProc;
    probeClass.hInstance = GetModuleHandleW(nullptr);
    probeClass.lpszClassName = L"LedgerlineDialogTestProbe";
    RegisterClassW(&probeClass);
    probe_ = CreateWindowExW(0, probeClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             probeClass.hInstance, nullptr);
    ASSERT_NE(probe_, nullptr);
  }

  void TearDown() override {
    onFirstProgress = nullptr;
    hostAction = nullptr;
    if (probe_ != nullptr) DestroyWindow(probe_);
    if (flushed != nullptr) CloseHandle(flushed);
    for (const wchar_t* file : {L"\\message.db", L"\\message.2.db", L"\\ledgerline.lock"})
      DeleteFileW((directory_ + file).c_str());
    RemoveDirectoryW(directory_.c_str());
  }

  // Both files made afresh: a sample history of that many messages, and an empty new file.
  void FreshHistory(long long messages = 3000) {
    for (const wchar_t* file : {L"\\message.db", L"\\message.2.db"}) DeleteFileW((directory_ + file).c_str());
    const std::string utf8 = Utf8Of(directory_);
    GenerateSampleHistory(utf8 + "/message.db", messages, 5);
    KeyedDatabase target(utf8 + "/message.2.db", ImportPassphrase(), true);
    target.exec(NewSchemaSql());
  }

  // One call of the export on this thread, the dialog watched from when it
  // is shown. A call that has not returned after a minute is ended with a
  // WM_QUIT of the test's own (and counts as a failure).
  CallOutcome CallWatched() {
    showHook = SetWindowsHookExW(WH_CALLWNDPROC, &WatchWhenShown, nullptr, GetCurrentThreadId());
    EXPECT_NE(showHook, nullptr);
    HANDLE returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CallOutcome outcome;
    const DWORD caller = GetCurrentThreadId();
    std::thread rescuer([&] {
      if (WaitForSingleObject(returned, 60000) == WAIT_OBJECT_0) return;
      outcome.rescued = true;
      PostThreadMessageW(caller, WM_QUIT, 0, 0);
    });
    outcome.result = importMessage_();
    SetEvent(returned);
    rescuer.join();
    CloseHandle(returned);
    if (showHook != nullptr) UnhookWindowsHookEx(showHook);
    showHook = nullptr;
    if (outcome.rescued) {
      MSG quit{};
      PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    return outcome;
  }

  // A number a query of one of the directory's files gives.
  long long Query(const wchar_t* file, const char* sql) {
    KeyedDatabase database(Utf8Of(directory_ + L"\\" + file), ImportPassphrase(), false);
    sqlite3_stmt* statement = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(database.handle(), sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
  }
  long long CopiedTables() { return Query(L"message.db", "select count(*) from export_info where state = 1"); }

  // The import lock is free: a lock of the test's own on the lock file succeeds
  // (the system refuses a second handle's lock within one process too).
  bool ImportLockFree() {
    HANDLE file = CreateFileW((directory_ + L"\\ledgerline.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED whole{};
    const bool locked =
        LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole) != 0;
    if (locked) UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
    return locked;
  }

  // Waits until the dialog's thread has handled everything posted so far.
  void Flush() {
    PostMessageW(probe_, kFlush, 0, 0);
    ASSERT_EQ(WaitForSingleObject(flushed, 120000), WAIT_OBJECT_0) << "the dialog's thread stopped handling messages";
  }

  std::wstring directory_;
  HMODULE module_ = nullptr;
  int (*importMessage_)() = nullptr;
  HWND probe_ = nullptr;
};

TEST_F(DialogTest, RefusesEscapeEnterAndCloseWhileTheWorkerRunsThenClosesItselfAtFortyTwo) {
  struct Check {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Check presses[] = {
      {"Escape", WM_KEYDOWN, VK_ESCAPE, 0x00010001},
      {"Enter", WM_KEYDOWN, VK_RETURN, 0x001C0001},
      {"WM_CLOSE", WM_CLOSE, 0, 0},
      {"the close box", WM_SYSCOMMAND, SC_CLOSE, 0},
  };
  HWND dialog = nullptr;
  std::vector<std::string> failures;
  std::vector<Seen> afterEscape;
  bool barFound = false;
  LRESULT range = 0;
  std::thread watcher([&] {
    for (int tries = 0; dialog == nullptr && tries < 12000; ++tries) {
      dialog = OwnDialog();
      if (dialog == nullptr) Sleep(10);
    }
    if (dialog == nullptr) return;
    HWND bar = GetDlgItem(dialog, kProgressBarId);
    wchar_t className[64] = {};
    if (bar != nullptr) GetClassNameW(bar, className, 64);
    barFound = std::wstring(className) == PROGRESS_CLASSW;
    range = SendMessageW(bar, PBM_GETRANGE, FALSE, 0);
    SendMessageW(probe_, kInstallWatch, 0, reinterpret_cast<LPARAM>(dialog));
    for (const Check& press : presses) {
      PostMessageW(dialog, press.message, press.wParam, press.lParam);
      // A close posts the Cancel command; the second flush lets it arrive.
      Flush();
      Flush();
      if (!IsWindow(dialog)) failures.push_back(std::string(press.what) + " ended the dialog");
      if (press.wParam == VK_ESCAPE) afterEscape = SeenSoFar();
    }
  });
  const int result = importMessage_();
  watcher.join();

  EXPECT_EQ(result, 0);
  ASSERT_NE(dialog, nullptr) << "no window captioned 'Importing message history' appeared";
  EXPECT_TRUE(barFound) << "control 6126 is a msctls_progress32";
  EXPECT_EQ(range, 42);
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_FALSE(IsWindow(dialog)) << "the dialog is gone once the call returns";
  EXPECT_EQ(positionAtDestroy, 42);
  EXPECT_EQ(host_standin::ReReadRequests(), 1);

  // Escape never became a command; Enter and both closes did, and were refused
  // while the bar was short of its end, so the worker was still running.
  EXPECT_TRUE(afterEscape.empty());
  const std::vector<Seen> all = SeenSoFar();
  int okRefused = 0;
  int cancelRefused = 0;
  int ends = 0;
  for (const Seen& event : all) {
    if (event.message == WM_COMMAND && event.position < 42) {
      okRefused += event.wParam == IDOK ? 1 : 0;
      cancelRefused += event.wParam == IDCANCEL ? 1 : 0;
    }
    if (event.message == kDialogEnd) {
      ++ends;
      EXPECT_EQ(event.wParam, static_cast<WPARAM>(IDCANCEL)) << "the dialog ends as cancelled";
      EXPECT_EQ(event.position, 42) << "the dialog ended before the run was over";
    }
  }
  EXPECT_EQ(okRefused, 1);
  EXPECT_EQ(cancelRefused, 2);
  EXPECT_EQ(ends, 1);
}

// The host ends the dialog while the worker runs: it destroys the window
// (inside a message sent from another thread, which the modal loop's
// GetMessageW handles without returning, or from a message of its own) or
// quits. The worker stops after the table in progress and the call returns,
// the host's re-read done and the lock free; the next call copies the rest.
TEST_F(DialogTest, EveryWayTheHostEndsTheDialogMidRunEndsTheCall) {
  struct Case {
    const char* what;
    void (*end)(HWND dialog, HWND hostWindow);
    bool quitLeftForTheHost;
  };
  const Case cases[] = {
      {"DestroyWindow inside the worker's sent message", [](HWND dialog, HWND) { DestroyWindow(dialog); }, false},
      {"DestroyWindow from a host window's message",
       [](HWND dialog, HWND hostWindow) { PostMessageW(hostWindow, kDestroyDialog, 0, reinterpret_cast<LPARAM>(dialog)); },
       false},
      {"WM_QUIT", [](HWND, HWND) { PostQuitMessage(0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshHistory();
    const int reReads = host_standin::ReReadRequests();
    HWND ended = nullptr;
    positionAtFirstProgress = -1;
    onFirstProgress = [&](HWND dialog) {
      ended = dialog;
      c.end(dialog, probe_);
    };
    const CallOutcome call = CallWatched();

    EXPECT_EQ(call.result, 0);
    EXPECT_FALSE(call.rescued) << "the call returned only once its thread got WM_QUIT";
    ASSERT_NE(ended, nullptr) << "the dialog was not seen running";
    EXPECT_LT(positionAtFirstProgress, 42);
    EXPECT_FALSE(IsWindow(ended));
    MSG quit{};
    EXPECT_EQ(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE, c.quitLeftForTheHost)
        << "a quit is left for the host's own loop, and only then";
    EXPECT_TRUE(ImportLockFree()) << "the import lock is still held";
    EXPECT_EQ(host_standin::ReReadRequests(), reReads + 1);
    // Stopped after the table in progress; the ledger is true to the new file.
    const long long copied = CopiedTables();
    EXPECT_GE(copied, 1);
    EXPECT_LT(copied, 42);
    EXPECT_EQ(Query(L"message.db", "select count(*) from export_info"), copied);
    EXPECT_EQ(Query(L"message.2.db", "select count(*) from import_record"), copied);

    const CallOutcome next = CallWatched();
    EXPECT_EQ(next.result, 0);
    EXPECT_FALSE(next.rescued);
    EXPECT_EQ(CopiedTables(), 42);
    EXPECT_TRUE(ImportLockFree());
  }
}

// The dialog has no owner, so the host's windows stay usable while it runs:
// a second call from one of them (inside the first call's modal loop), or
// from another thread, does nothing and returns at once; the first runs on.
TEST_F(DialogTest, CallWhileTheFirstRunsDoesNothingAndReturnsAtOnce) {
  struct Case {
    const char* what;
    bool fromAnotherThread;
  };
  const Case cases[] = {{"from a host window's message", false}, {"from another thread", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshHistory(kSmallHistory);
    const int reReads = host_standin::ReReadRequests();
    int secondResult = -1, dialogsDuringSecond = -1, reReadsDuringSecond = -1;
    bool secondEnded = false;
    auto callAgain = [&](int result) {
      secondResult = result;
      dialogsDuringSecond = OwnDialogCount();
      reReadsDuringSecond = host_standin::ReReadRequests();
      secondEnded = true;
    };
    hostAction = [&] { callAgain(importMessage_()); };
    onFirstProgress = [&](HWND) {
      if (!c.fromAnotherThread) {
        PostMessageW(probe_, kHostAction, 0, 0);
        return;
      }
      // Waits for the other thread, handling what the worker sends meanwhile.
      exportForOtherThread = importMessage_;
      HANDLE other = CreateThread(nullptr, 0, &CallFromOtherThread, nullptr, 0, nullptr);
      if (other == nullptr) return;
      while (MsgWaitForMultipleObjects(1, &other, FALSE, 60000, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG message{};
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
      }
      CloseHandle(other);
      callAgain(otherThreadResult);
    };
    const CallOutcome call = CallWatched();

    EXPECT_EQ(call.result, 0);
    EXPECT_FALSE(call.rescued);
    ASSERT_TRUE(secondEnded) << "the second call was not made while the first ran";
    EXPECT_EQ(secondResult, 0);
    EXPECT_EQ(dialogsDuringSecond, 1) << "the second call showed a dialog of its own";
    EXPECT_EQ(reReadsDuringSecond, reReads) << "the first call was still running";
    // The first call ran whole, as if alone.
    EXPECT_EQ(host_standin::ReReadRequests(), reReads + 1);
    EXPECT_EQ(CopiedTables(), 42);
    EXPECT_EQ(OwnDialogCount(), 0);
    EXPECT_TRUE(ImportLockFree());
  }
}

}  // namespace
