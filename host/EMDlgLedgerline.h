// The progress dialog of the import: starts the worker that runs the import,
// moves its bar once per registry table and closes itself when the worker
// is done. The user cannot stop the import from it; when the dialog is ended
// by other means (the host quits or destroys it), the worker stops after the
// table in progress and the dialog goes once the worker has ended.
#pragma once

#include <atomic>
#include <string>

#include "host/EMDialog.h"
#include "hostapi/progress_dialog.h"
#include "platform/AfxCmn.h"
#include "platform/Threads.h"

class CEMDlgLedgerline : public CEMDialog {
  DECLARE_DYNAMIC(CEMDlgLedgerline)

 public:
  explicit CEMDlgLedgerline(UINT templateId = IDD_IMPORT_PROGRESS, CWnd* parent = nullptr);
  // Gives up the worker's handle (the worker has ended by then).
  ~CEMDlgLedgerline() override;

  // Escape never reaches the dialog's own key handling.
  BOOL PreTranslateMessage(MSG* message) override;
  // Fetches the current user, registers with the host, sets up the bar and starts the worker.
  BOOL OnInitDialog() override;
  // While the worker runs, ending the dialog is refused: its destruction
  // would wait for the worker while the worker waits for this thread.
  void OnOK() override;
  void OnCancel() override;

  CProgressCtrl m_progress;
  // Set once the dialog exists (the system made it and it is initialised).
  bool m_shown = false;
  DWORD m_dwImportThreadId = 0;
  HANDLE m_hImportThread = nullptr;
  // Set when the dialog goes while the worker may still run: it then copies
  // no table after the one in progress.
  std::atomic<bool> m_stopRequested{false};

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  void OnDestroy();
  LRESULT OnImportProgress(WPARAM wParam, LPARAM lParam);
  // On a timer: the bar's text gains the rows done of the current table and
  // the time left, read from counters the worker keeps (it sends nothing per row).
  LRESULT OnRowsTimer(WPARAM wParam, LPARAM lParam);
  HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT controlKind);

  DECLARE_MESSAGE_MAP()

 private:
  static DWORD WINAPI ImportThreadProc(LPVOID parameter);
  bool ImportRunning() const;

  // Waits until the worker has ended, handling what it sends meanwhile.
  void WaitForWorker();

  // Set by the worker once the run is over and nothing more is sent.
  std::atomic<bool> m_runFinished{false};
  // The table being copied, as the bar names it.
  std::u16string m_currentTable;
};
