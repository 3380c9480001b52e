// A modal dialog on Windows: the system makes the dialog from the template in
// the resource module; the object takes over its messages while the system
// sends WM_INITDIALOG, and runs the modal loop itself so that every queued
// message passes PreTranslateMessage first, as MFC's loop does.
#include "platform/AfxWin.h"
#include "platform/CommCtrl.h"
#include "platform/win32/ProgressLabel.h"

namespace {

// The dialog whose modal loop runs on this thread (the innermost one).
thread_local HWND modalLoopWindow = nullptr;

// The dialog procedure the system calls. It only attaches the object on
// WM_INITDIALOG; from then on every message reaches the object first
// (AfxWndProc), which leaves the rest to the system's dialog procedure.
INT_PTR CALLBACK AttachingDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) {
    // Destroyed while its loop runs (the host destroyed it), perhaps inside a
    // message sent from another thread, which GetMessageW handles without
    // returning: wake the loop so that it sees the window gone.
    if (window == modalLoopWindow) ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
    return FALSE;
  }
  if (message != WM_INITDIALOG) return FALSE;
  auto* dialog = reinterpret_cast<CDialog*>(lParam);
  dialog->SubclassWindow(window);
  // The table in progress is the bar's window text; the bar shows it.
  ShowProgressLabels(window);
  return AfxWndProc(window, WM_INITDIALOG, wParam, lParam);
}

}  // namespace

INT_PTR CDialog::DoModal() {
  HINSTANCE resources = AfxGetResourceHandle();
  HRSRC found = ::FindResourceW(resources, MAKEINTRESOURCEW(m_nIDHelp), RT_DIALOG);
  HGLOBAL loaded = found != nullptr ? ::LoadResource(resources, found) : nullptr;
  const auto* dialogTemplate = static_cast<const DLGTEMPLATE*>(loaded != nullptr ? ::LockResource(loaded) : nullptr);
  if (dialogTemplate == nullptr) {
    // The caller reads the system's reason from GetLastError.
    const DWORD error = ::GetLastError();
    ::OutputDebugStringA("CDialog::DoModal: the resource module has no such dialog template\n");
    ::SetLastError(error);
    return -1;
  }

  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);

  HWND parent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
  m_nModalResult = -1;
  m_continueModal = true;
  HWND dialog = ::CreateDialogIndirectParamW(resources, dialogTemplate, parent, &AttachingDialogProc,
                                             reinterpret_cast<LPARAM>(this));
  if (dialog == nullptr) {
    const DWORD error = ::GetLastError();
    char reason[96];
    wsprintfA(reason, "CDialog::DoModal: the dialog cannot be made (error %lu)\n", error);
    ::OutputDebugStringA(reason);
    m_continueModal = false;
    ::SetLastError(error);
    return -1;
  }
  const bool parentWasEnabled = parent != nullptr && ::EnableWindow(parent, FALSE) == 0;
  if (m_continueModal) {
    ::ShowWindow(dialog, SW_SHOWNORMAL);
    RunModalLoop();
  }
  if (parentWasEnabled) ::EnableWindow(parent, TRUE);
  DestroyWindow();
  return m_nModalResult;
}

void CDialog::RunModalLoop() {
  const HWND outerLoopWindow = modalLoopWindow;
  modalLoopWindow = m_hWnd;
  MSG message{};
  // A dialog destroyed by other means than its end (DestroyWindow) ends the loop too.
  while (m_continueModal && m_hWnd != nullptr) {
    if (!::GetMessageW(&message, nullptr, 0, 0)) {
      // Leave WM_QUIT for the loop outside this one.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (!PreTranslateTree(&message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  modalLoopWindow = outerLoopWindow;
}
