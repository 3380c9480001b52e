// The real progress dialog under wine: the module, loaded as a client loads
// it, shows dialog 1000 with its bar 6126 while the worker copies a sample
// history; Escape, Enter and closing are refused while the worker runs; the
// bar reaches 42 and the dialog closes itself before the call returns.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/host_standin.h"
#include "cli/keyed_database.h"
#include "cli/sample_history.h"
#include "import/session.h"
#include "schema/schema_text.h"

namespace {

constexpr int kProgressBarId = 6126;
constexpr UINT kDialogEnd = 0x7FEF;  // the module's base dialog announces its end with this
constexpr UINT kInstallWatch = WM_APP + 1;
constexpr UINT kFlush = WM_APP + 2;
constexpr const wchar_t* kCaption = L"Importing message history";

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

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // Spaces and characters beyond ASCII on the way to both files.
    directory_ = std::wstring(temp) + L"ledgerline dialog \u00dcn\u00efc\u00f6d\u00e9 \u5bf9\u8bdd " +
                 std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(directory_.c_str(), nullptr)) << "a fresh user directory";
    const std::string utf8 = Utf8Of(directory_);
    GenerateSampleHistory(utf8 + "/message.db", 3000, 5);
    KeyedDatabase target(utf8 + "/message.2.db", ImportPassphrase(), true);
    target.exec(NewSchemaSql());
    host_standin::SetUserDirectory(utf8);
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
    if (probe_ != nullptr) DestroyWindow(probe_);
    if (flushed != nullptr) CloseHandle(flushed);
    for (const wchar_t* file : {L"\\message.db", L"\\message.2.db"}) DeleteFileW((directory_ + file).c_str());
    RemoveDirectoryW(directory_.c_str());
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

}  // namespace
