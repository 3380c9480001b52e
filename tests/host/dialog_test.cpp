// The progress dialog with its worker: the run's 42 steps, closing itself,
// and what it refuses while the worker runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/EMDlgLedgerline.h"
#include "host_test_support.h"
#include "import/fault_point.h"
#include "import/import_run.h"
#include "import/registry.h"
#include "import/session.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_db.h"

namespace {

// The dialog under watch: what reached it, and a hook that runs while the
// worker waits for the answer to the first progress message.
class WatchedDialog : public CEMDlgLedgerline {
 public:
  std::function<void(WatchedDialog&)> duringRun;
  std::vector<WPARAM> progressWParams;
  std::vector<LPARAM> progressRows;
  std::vector<DWORD> progressThreads;
  std::vector<WPARAM> endNotices;
  int positionAtDestroy = -1;
  int rangeHigh = -1;

  // Handles what is queued now, as the modal loop would.
  void pumpQueued() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (!PreTranslateMessage(&message)) DispatchMessageW(&message);
    }
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_EMDIALOG_END) endNotices.push_back(wParam);
    if (message == WM_DESTROY) positionAtDestroy = m_progress.GetPos();
    const LRESULT result = CEMDlgLedgerline::WindowProc(message, wParam, lParam);
    if (message == WM_IMPORT_PROGRESS) {
      progressWParams.push_back(wParam);
      progressRows.push_back(lParam);
      progressThreads.push_back(GetCurrentThreadId());
      if (progressRows.size() == 1) {
        int low = 0;
        m_progress.GetRange(low, rangeHigh);
        if (duringRun) duringRun(*this);
      }
    }
    return result;
  }
};

class ProgressDialogTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    CreateBundledDatabases();
    AfxSetResourceHandle(ResourceModuleHandle(kHostResources));
  }
  void TearDown() override {
    AfxSetResourceHandle(AfxGetInstanceHandle());
    CurrentUser = nullptr;
    ImportFixture::TearDown();
  }

  static INT_PTR RunModal(WatchedDialog& dialog) {
    HangGuard guard("the progress dialog");
    return dialog.DoModal();
  }
  // The worker has ended (not merely posted its close).
  static void ExpectWorkerEnded(const WatchedDialog& dialog) {
    ASSERT_NE(dialog.m_hImportThread, nullptr);
    EXPECT_EQ(WaitForSingleObject(dialog.m_hImportThread, 0), WAIT_OBJECT_0);
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeThread(dialog.m_hImportThread, &code));
    EXPECT_EQ(code, 0u);
  }
};

TEST_F(ProgressDialogTest, RunsFortyTwoStepsAndClosesItselfAfterTheWorkerEnded) {
  WatchedDialog dialog;
  EXPECT_EQ(RunModal(dialog), IDCANCEL);
  ExpectWorkerEnded(dialog);
  EXPECT_NE(dialog.m_dwImportThreadId, 0u);
  EXPECT_NE(dialog.m_dwImportThreadId, GetCurrentThreadId());

  // One progress message per registry row, in row order, handled on this thread.
  ASSERT_EQ(dialog.progressRows.size(), static_cast<std::size_t>(kImportTableCount));
  for (int row = 0; row < kImportTableCount; ++row) {
    EXPECT_EQ(dialog.progressRows[row], reinterpret_cast<LPARAM>(&kImportTables[row])) << row;
    EXPECT_EQ(dialog.progressWParams[row], 1u) << row;
    EXPECT_EQ(dialog.progressThreads[row], GetCurrentThreadId()) << row;
  }
  EXPECT_EQ(dialog.rangeHigh, 42);
  EXPECT_EQ(dialog.positionAtDestroy, 42);
  EXPECT_EQ(dialog.endNotices, std::vector<WPARAM>{IDCANCEL});

  // The host was asked for the user and told about the window once.
  EXPECT_NE(CurrentUser, nullptr);
  EXPECT_EQ(fake_host::GetCurrentUserCalls(), 1);
  EXPECT_EQ(fake_host::AddUpdateNotifyCalls(), 1);
  EXPECT_EQ(fake_host::InstallSkinCalls(), 1);
  EXPECT_EQ(QueryNumber(sourcePath(), "select count(*) from export_info where state <> 0"), kImportTableCount);
  EXPECT_EQ(SourceDb, nullptr);
  EXPECT_EQ(TargetDb, nullptr);
}

TEST_F(ProgressDialogTest, EndRequestsWhileTheWorkerRunsAreIgnored) {
  struct Request {
    const char* what;
    std::function<void(WatchedDialog&)> make;
  };
  const Request requests[] = {
      {"Escape key", [](WatchedDialog& d) { d.PostMessage(WM_KEYDOWN, VK_ESCAPE, 1); }},
      {"Enter key", [](WatchedDialog& d) { d.PostMessage(WM_KEYDOWN, VK_RETURN, 1); }},
      {"posted close", [](WatchedDialog& d) { d.PostMessage(WM_CLOSE); }},
      {"sent close", [](WatchedDialog& d) { d.SendMessage(WM_CLOSE); }},
      {"OK command", [](WatchedDialog& d) { d.PostMessage(WM_COMMAND, IDOK); }},
      {"OnOK", [](WatchedDialog& d) { d.OnOK(); }},
      {"OnCancel", [](WatchedDialog& d) { d.OnCancel(); }},
  };
  for (const Request& request : requests) {
    SCOPED_TRACE(request.what);
    WatchedDialog dialog;
    bool endedDuringRun = true;
    dialog.duringRun = [&](WatchedDialog& d) {
      // The worker waits for this answer meanwhile.
      request.make(d);
      d.pumpQueued();
      endedDuringRun = !d.endNotices.empty();
    };
    EXPECT_EQ(RunModal(dialog), IDCANCEL);
    EXPECT_FALSE(endedDuringRun);
    EXPECT_EQ(dialog.progressRows.size(), static_cast<std::size_t>(kImportTableCount));
    EXPECT_EQ(dialog.endNotices, std::vector<WPARAM>{IDCANCEL});
    ExpectWorkerEnded(dialog);
  }
}

TEST_F(ProgressDialogTest, EscapeNeverReachesTheDialogsKeyHandling) {
  WatchedDialog dialog;
  MSG escape{nullptr, WM_KEYDOWN, VK_ESCAPE, 1, 0};
  MSG enter{nullptr, WM_KEYDOWN, VK_RETURN, 1, 0};
  BOOL escapeTaken = TRUE;
  BOOL enterTaken = FALSE;
  dialog.duringRun = [&](WatchedDialog& d) {
    escape.hwnd = enter.hwnd = d.m_hWnd;
    escapeTaken = d.PreTranslateMessage(&escape);
    enterTaken = d.PreTranslateMessage(&enter);  // taken as OK, which the run refuses
  };
  RunModal(dialog);
  EXPECT_FALSE(escapeTaken);
  EXPECT_TRUE(enterTaken);
}

TEST_F(ProgressDialogTest, AnswersTheInstanceQueryAndPaintsTransparentBlackText) {
  WatchedDialog dialog;
  LRESULT instance = 0, otherMessage = -1, dialogBrush = 0, barBrush = 0;
  CDC dialogDc, barDc;
  ASSERT_TRUE(dialogDc.CreateCompatibleDC(nullptr));
  ASSERT_TRUE(barDc.CreateCompatibleDC(nullptr));
  dialogDc.SetTextColor(RGB(255, 0, 0));
  barDc.SetTextColor(RGB(0, 0, 255));
  dialog.duringRun = [&](WatchedDialog& d) {
    instance = ::SendMessageW(d.m_hWnd, WM_EMDIALOG_GETINSTANCE, 0, 0);
    otherMessage = ::SendMessageW(d.m_hWnd, WM_EMDIALOG_GETINSTANCE + 1, 0, 0);
    dialogBrush = d.SendMessage(WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dialogDc.m_hDC),
                                reinterpret_cast<LPARAM>(d.m_hWnd));
    barBrush = d.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(barDc.m_hDC),
                             reinterpret_cast<LPARAM>(d.m_progress.m_hWnd));
  };
  RunModal(dialog);
  EXPECT_NE(instance, 0);
  EXPECT_EQ(reinterpret_cast<HINSTANCE>(instance), AfxGetInstanceHandle());
  EXPECT_EQ(otherMessage, 0);
  for (const CDC* dc : {&dialogDc, &barDc}) {
    EXPECT_EQ(dc->GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(dc->GetBkMode(), TRANSPARENT);
  }
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(dialogBrush), GetStockObject(NULL_BRUSH));
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(barBrush), GetStockObject(NULL_BRUSH));
}

// The base dialog alone: it tells itself how it ends before it ends.
class EndingDialog : public CEMDialog {
 public:
  EndingDialog() : CEMDialog(IDD_IMPORT_PROGRESS) {}
  MSG request{};
  std::vector<WPARAM> endNotices;

  BOOL OnInitDialog() override {
    CEMDialog::OnInitDialog();
    PostMessage(request.message, request.wParam, request.lParam);
    return TRUE;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_EMDIALOG_END) endNotices.push_back(wParam);
    return CEMDialog::WindowProc(message, wParam, lParam);
  }
};

TEST_F(ProgressDialogTest, BaseDialogSendsItsEndNoticeBeforeEnding) {
  struct Case {
    const char* what;
    MSG request;
    INT_PTR result;
  };
  const Case cases[] = {
      {"Enter", {nullptr, WM_KEYDOWN, VK_RETURN, 1, 0}, IDOK},
      {"Escape", {nullptr, WM_KEYDOWN, VK_ESCAPE, 1, 0}, IDCANCEL},
      {"close", {nullptr, WM_CLOSE, 0, 0, 0}, IDCANCEL},
  };
  for (const Case& c : cases) {
    EndingDialog dialog;
    dialog.request = c.request;
    EXPECT_EQ(dialog.DoModal(), c.result) << c.what;
    EXPECT_EQ(dialog.endNotices, std::vector<WPARAM>{static_cast<WPARAM>(c.result)}) << c.what;
  }
  EXPECT_STREQ(EndingDialog().GetRuntimeClass()->m_lpszClassName, "CEMDialog");
  EXPECT_STREQ(WatchedDialog().GetRuntimeClass()->m_lpszClassName, "CEMDlgLedgerline");
}

}  // namespace

namespace {

// The dialog ended by another route than the run's own close while the
// worker runs: the host quits (WM_QUIT) or destroys the window. Asked for
// while chat_msg (the second table) has committed; the worker must finish
// that table, copy nothing more, and the dialog must go without a hang.
constexpr UINT kQuitNow = WM_USER + 1;
constexpr UINT kDestroyNow = WM_USER + 2;

class EndedDialog : public WatchedDialog {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kQuitNow) PostQuitMessage(0);
    if (message == kDestroyNow) DestroyWindow();
    return WatchedDialog::WindowProc(message, wParam, lParam);
  }
};

EndedDialog* dialogToEnd = nullptr;
UINT endRequest = 0;

// On the worker, once chat_msg has committed: ask the dialog's thread to end
// it, and go on only once the dialog has asked the worker to stop.
void EndDialogAfterChatMessages(ImportFaultPoint point, const char16_t* table) {
  if (point != ImportFaultPoint::kTableCommitted || std::u16string(table) != u"chat_msg") return;
  PostMessageW(dialogToEnd->m_hWnd, endRequest, 0, 0);
  while (!dialogToEnd->m_stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(ProgressDialogTest, ForcedEndDuringTheRunStopsAfterTheTableInProgress) {
  struct Case {
    const char* what;
    UINT request;
    INT_PTR result;
    bool quitLeftForTheHost;
  };
  const Case cases[] = {{"WM_QUIT", kQuitNow, -1, true}, {"DestroyWindow", kDestroyNow, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(sourcePath());
    std::filesystem::remove(targetPath());
    CreateBundledDatabases();
    execSource("insert into chat_msg(type, u_from, u_to, msg) values(0, 'me', 'you', 'hi');"
               "insert into group_msg(group_id, type, u_from, u_tos, msg) values('g', 0, 'me', 'you', 'yo');");
    EndedDialog dialog;
    dialogToEnd = &dialog;
    endRequest = c.request;
    ImportFaultHookForTests = EndDialogAfterChatMessages;
    {
      HangGuard guard("the forced end of the progress dialog");
      EXPECT_EQ(dialog.DoModal(), c.result);
    }
    ImportFaultHookForTests = nullptr;
    ExpectWorkerEnded(dialog);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_TRUE(dialog.endNotices.empty());
    // The quit stays for the host's own loop.
    MSG quit{};
    EXPECT_EQ(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE, c.quitLeftForTheHost);

    // The ledger is true to the new file: what committed is marked, nothing after it ran.
    EXPECT_EQ(source("select table_name, state from export_info order by table_name"),
              (std::vector<Row>{{"auditing_event", "1"}, {"chat_msg", "1"}}));
    EXPECT_EQ(target("select table_name from import_record order by table_name"),
              (std::vector<Row>{{"auditing_event"}, {"chat_msg"}}));
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_msg"), 0);
    EXPECT_EQ(SourceDb, nullptr);
    EXPECT_EQ(TargetDb, nullptr);
  }
  dialogToEnd = nullptr;
}

}  // namespace
