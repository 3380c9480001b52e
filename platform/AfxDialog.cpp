// Modal dialogs: creation from a template, data exchange, the modal loop.
#include "platform/AfxWin.h"
#include "platform/DialogTemplate.h"
#include "platform/TerminalKeys.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
END_MESSAGE_MAP()

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  if (exchange == nullptr || control.m_hWnd != nullptr) return;
  HWND item = ::GetDlgItem(exchange->m_pDlgWnd->m_hWnd, id);
  if (item != nullptr) control.SubclassWindow(item);
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

INT_PTR CDialog::DoModal() {
  const DialogTemplate* dialogTemplate =
      FindDialogTemplate(AfxGetResourceHandle(), static_cast<int>(m_nIDHelp));
  if (dialogTemplate == nullptr) return -1;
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
      ::DestroyWindow(dialog);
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

// Offers the message to the objects of its window and of the windows above
// it, up to this dialog.
BOOL CDialog::PreTranslateTree(MSG* message) {
  for (HWND window = message->hwnd; window != nullptr; window = ::GetParent(window)) {
    CWnd* object = FromHandlePermanent(window);
    if (object != nullptr && object->PreTranslateMessage(message)) return TRUE;
    if (window == m_hWnd) break;
  }
  return FALSE;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  m_continueModal = false;
  // Wakes the loop also when this ran inside a message sent from another thread.
  PostMessage(WM_NULL);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::PreTranslateMessage(MSG* message) { return ::IsDialogMessageW(m_hWnd, message); }

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
      OnOK();
      return TRUE;
    case IDCANCEL:
      OnCancel();
      return TRUE;
    default:
      return CWnd::OnCommand(wParam, lParam);
  }
}
