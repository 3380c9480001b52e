// A modal dialog on the terminal stand-in: made from the template in the
// resource module, keys typed on the terminal fed to it while its loop runs.
#include "platform/AfxWin.h"
#include "platform/DialogTemplate.h"
#include "platform/SystemError.h"
#include "platform/TerminalKeys.h"

// -1 when the dialog cannot be made, with the reason in GetLastError (as
// the system leaves it).
INT_PTR CDialog::DoModal() {
  const DialogTemplate* dialogTemplate =
      FindDialogTemplate(AfxGetResourceHandle(), static_cast<int>(m_nIDHelp));
  if (dialogTemplate == nullptr) {
    SetLastError(CarriesResources(AfxGetResourceHandle()) ? ERROR_RESOURCE_NAME_NOT_FOUND
                                                          : ERROR_RESOURCE_DATA_NOT_FOUND);
    return -1;
  }
  HWND parent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
  HWND dialog = ::CreateWindowExW(0, WC_DIALOG, dialogTemplate->caption, WS_POPUP, 0, 0, 0, 0, parent,
                                  nullptr, AfxGetInstanceHandle(), nullptr);
  if (dialog == nullptr) return -1;
  SubclassWindow(dialog);
  for (int i = 0; i < dialogTemplate->itemCount; ++i) {
    const DialogItemTemplate& item = dialogTemplate->items[i];
    HMENU id = reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id));
    if (::CreateWindowExW(0, item.className, item.text, WS_CHILD, 0, 0, 0, 0, dialog, id,
                          AfxGetInstanceHandle(), nullptr) == nullptr) {
      const DWORD error = GetLastError();
      ::DestroyWindow(dialog);
      SetLastError(error);
      return -1;
    }
  }

  m_nModalResult = -1;
  m_continueModal = true;
  SendMessage(WM_INITDIALOG, 0, 0);
  // The first painting asks the dialog for its colours.
  CDC paint;
  paint.CreateCompatibleDC(nullptr);
  SendMessage(WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(paint.m_hDC), reinterpret_cast<LPARAM>(m_hWnd));

  RunModalLoop();
  DestroyWindow();
  return m_nModalResult;
}

void CDialog::RunModalLoop() {
  TerminalKeyFeed keys(m_hWnd);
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
}
