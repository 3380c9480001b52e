#include "host/EMDlgLedgerline.h"

#include "hostapi/host_services.h"
#include "import/import_run.h"
#include "import/registry.h"
#include "import/run_progress.h"
#include "import/session.h"

namespace {

constexpr UINT_PTR kRowsTimer = 1;
constexpr UINT kRowsTimerMilliseconds = 500;

}  // namespace

IMPLEMENT_DYNAMIC(CEMDlgLedgerline, CEMDialog)

BEGIN_MESSAGE_MAP(CEMDlgLedgerline, CEMDialog)
ON_WM_DESTROY()
ON_MESSAGE(WM_IMPORT_PROGRESS, &CEMDlgLedgerline::OnImportProgress)
ON_MESSAGE(WM_TIMER, &CEMDlgLedgerline::OnRowsTimer)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CEMDlgLedgerline::CEMDlgLedgerline(UINT templateId, CWnd* parent) : CEMDialog(templateId, parent) {}

CEMDlgLedgerline::~CEMDlgLedgerline() {
  if (m_hImportThread != nullptr) CloseHandle(m_hImportThread);
}

void CEMDlgLedgerline::DoDataExchange(CDataExchange* exchange) {
  CEMDialog::DoDataExchange(exchange);
  DDX_Control(exchange, IDC_IMPORT_PROGRESS_BAR, m_progress);
}

BOOL CEMDlgLedgerline::OnInitDialog() {
  CEMDialog::OnInitDialog();
  m_shown = true;
  // Before the worker exists, so that it finds the user set.
  EDMA_GetCurrentUser(CurrentUser);
  UIUTILA_AddUpdateNotifyWnd(m_hWnd);
  UISKIN_InstallWnd(m_hWnd, u"default");
  m_progress.SetRange(0, static_cast<short>(kImportTableCount));
  m_progress.SetPos(0);
  m_progress.SetStep(1);
  // The bar names the table being copied.
  m_currentTable = kImportTables[0].name;
  m_progress.SetWindowText(m_currentTable.c_str());
  SetTimer(m_hWnd, kRowsTimer, kRowsTimerMilliseconds, nullptr);
  m_hImportThread = CreateThread(nullptr, 0, ImportThreadProc, this, 0, &m_dwImportThreadId);
  return TRUE;
}

DWORD WINAPI CEMDlgLedgerline::ImportThreadProc(LPVOID parameter) {
  auto* dialog = static_cast<CEMDlgLedgerline*>(parameter);
  HWND window = dialog->GetSafeHwnd();
  RunImport(window, &dialog->m_stopRequested);
  dialog->m_runFinished = true;
  // A dialog that is going already needs no close.
  if (!dialog->m_stopRequested) PostMessageW(window, WM_CLOSE, 0, 0);
  return 0;
}

bool CEMDlgLedgerline::ImportRunning() const { return m_hImportThread != nullptr && !m_runFinished; }

void CEMDlgLedgerline::OnOK() {
  if (ImportRunning()) return;
  CEMDialog::OnOK();
}

void CEMDlgLedgerline::OnCancel() {
  if (ImportRunning()) return;
  CEMDialog::OnCancel();
}

LRESULT CEMDlgLedgerline::OnImportProgress(WPARAM wParam, LPARAM lParam) {
  // lParam is the registry row just finished, wParam what the run did with
  // it (the host hears that); the bar names the next one.
  const auto* finished = reinterpret_cast<const ImportTableEntry*>(lParam);
  if (finished != nullptr) SDBMA_UHistory_TableImported(finished->name, static_cast<int>(wParam));
  for (int row = 0; row < kImportTableCount; ++row) {
    if (&kImportTables[row] == finished) {
      m_currentTable = row + 1 < kImportTableCount ? kImportTables[row + 1].name : u"";
      m_progress.SetWindowText(m_currentTable.c_str());
    }
  }
  m_progress.StepIt();
  return 0;
}

LRESULT CEMDlgLedgerline::OnRowsTimer(WPARAM timer, LPARAM) {
  if (timer != kRowsTimer || !ImportRunning()) return 0;
  const std::u16string rows = RowProgressText(CurrentRowProgress());
  if (rows.empty() || m_currentTable.empty()) return 0;
  m_progress.SetWindowText((m_currentTable + u"  " + rows).c_str());
  return 0;
}

void CEMDlgLedgerline::OnDestroy() {
  KillTimer(m_hWnd, kRowsTimer);
  // Ended by another route than the run's own close (the host quits, or
  // destroys the window): the worker finishes the table in progress and
  // copies no more.
  m_stopRequested = true;
  WaitForWorker();
  CEMDialog::OnDestroy();
}

void CEMDlgLedgerline::WaitForWorker() {
  if (m_hImportThread == nullptr) return;
  // The worker may be waiting in a message sent to this thread: keep
  // handling those, or the two threads would wait for each other.
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjects(1, &m_hImportThread, FALSE, INFINITE, QS_SENDMESSAGE);
    if (woken != WAIT_OBJECT_0 + 1) break;
    MSG message{};
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  }
  // Past the routine's end, the thread is also gone (nothing of it runs on).
  WaitForSingleObject(m_hImportThread, INFINITE);
}

BOOL CEMDlgLedgerline::PreTranslateMessage(MSG* message) {
  if (message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE) return FALSE;
  return CEMDialog::PreTranslateMessage(message);
}

HBRUSH CEMDlgLedgerline::OnCtlColor(CDC* dc, CWnd* control, UINT controlKind) {
  CEMDialog::OnCtlColor(dc, control, controlKind);
  dc->SetTextColor(RGB(0, 0, 0));
  dc->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}
