// Run-time classes, message maps, device contexts and windows attached to objects.
#include <mutex>
#include <unordered_map>

#include "platform/AfxWin.h"
#include "platform/Threads.h"

// ---- Run-time classes ----------------------------------------------------------

const CRuntimeClass CObject::classCObject = {"CObject", nullptr};

// CObject is the root: its class record has no base, which ends the IsDerivedFrom walk.
const CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

// Walks the base chain upward from this class, so a class counts as derived from itself.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

BOOL CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
  return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

// ---- Message maps --------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The root map holds only a terminator and has no base, so DispatchMappedMessage stops here.
  static const AFX_MSGMAP_ENTRY noEntries[] = {{0, nullptr}};
  static const AFX_MSGMAP messageMap = {nullptr, &noEntries[0]};
  return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::DispatchMappedMessage(UINT key, UINT message, WPARAM wParam, LPARAM lParam,
                                       LRESULT* result) {
  // The walk starts at the most derived map, so a derived class's entry wins over a base entry
  // with the same key. Each map's entries end at the first null pfn.
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn != nullptr; ++entry) {
      if (entry->nMessage == key) {
        *result = entry->pfn(this, message, wParam, lParam);
        return TRUE;
      }
    }
  }
  return FALSE;
}

// ---- Device contexts -----------------------------------------------------------

CDC::~CDC() {
  // Only a DC this object created is deleted; an attached one stays with its owner.
  if (m_owned) DeleteDC();
}

BOOL CDC::CreateCompatibleDC(CDC* reference) {
  // Refuses while any DC is held, whether owned or attached.
  if (m_hDC != nullptr) return FALSE;
  m_hDC = ::CreateCompatibleDC(reference != nullptr ? reference->m_hDC : nullptr);
  m_owned = m_hDC != nullptr;
  return m_owned ? TRUE : FALSE;
}

BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr || !m_owned) return FALSE;
  ::DeleteDC(m_hDC);
  m_hDC = nullptr;
  m_owned = false;
  return TRUE;
}

BOOL CDC::Attach(HDC dc) {
  // An attached DC is borrowed: m_owned stays false, so destruction leaves it alone.
  if (m_hDC != nullptr || dc == nullptr) return FALSE;
  m_hDC = dc;
  m_owned = false;
  return TRUE;
}

// Gives up the handle without deleting it, even an owned one; the caller then holds it.
HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = nullptr;
  m_owned = false;
  return dc;
}

// ---- Windows -------------------------------------------------------------------

namespace {

// Guards permanentMap, which any thread may look up through FromHandlePermanent.
std::mutex permanentMutex;
// Maps each attached window to its one object; Attach and Detach keep it in step with m_hWnd.
std::unordered_map<HWND, CWnd*> permanentMap;

}  // namespace

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* object = CWnd::FromHandlePermanent(window);
  // A window whose object is already detached falls back to the system default.
  if (object == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  const LRESULT result = object->WindowProc(message, wParam, lParam);
  // After the last message the object lets go of the window, and only then PostNcDestroy runs;
  // object is not used after that call.
  if (message == WM_NCDESTROY) {
    object->Detach();
    object->PostNcDestroy();
  }
  return result;
}

CWnd::~CWnd() {
  // Only the window's own thread may destroy it.
  if (m_hWnd != nullptr && GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId())
    ::DestroyWindow(m_hWnd);
  // Removes the map entry even when the window was left for its own thread to destroy.
  Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
  std::lock_guard<std::mutex> lock(permanentMutex);
  const auto found = permanentMap.find(window);
  return found != permanentMap.end() ? found->second : nullptr;
}

BOOL CWnd::Attach(HWND window) {
  if (window == nullptr || m_hWnd != nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(permanentMutex);
  // Fails when another object already holds the window; m_hWnd is set only after the map accepts
  // it.
  if (!permanentMap.emplace(window, this).second) return FALSE;
  m_hWnd = window;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window != nullptr) {
    std::lock_guard<std::mutex> lock(permanentMutex);
    permanentMap.erase(window);
  }
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
  if (!Attach(window)) return FALSE;
  // The previous procedure is kept so that DefWindowProc can pass unhandled messages on to it.
  m_pfnSuper = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // If the window already ran AfxWndProc, keeping it as the super procedure would call back into
  // this procedure, so DefWindowProcW is used instead.
  if (m_pfnSuper == &AfxWndProc) m_pfnSuper = nullptr;
  return TRUE;
}

// Returns null for a control that no object is attached to, even when the control exists.
CWnd* CWnd::GetDlgItem(int id) const { return FromHandlePermanent(::GetDlgItem(m_hWnd, id)); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(const char16_t* text) {
  // The system's wide characters are UTF-16 code units too (wchar_t on Windows).
  ::SetWindowTextW(m_hWnd, reinterpret_cast<LPCWSTR>(text));
}

BOOL CWnd::DestroyWindow() { return m_hWnd != nullptr ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The outer message is saved, so a handler that sends a message to its own window still gets the
  // right message from Default after that call returns.
  const MSG previous = m_currentMessage;
  m_currentMessage = MSG{};
  m_currentMessage.hwnd = m_hWnd;
  m_currentMessage.message = message;
  m_currentMessage.wParam = wParam;
  m_currentMessage.lParam = lParam;
  LRESULT result = 0;
  // Unhandled messages go to DefWindowProc, which is the subclassed procedure when there is one.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  m_currentMessage = previous;
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    // A WM_COMMAND that OnCommand leaves unhandled reaches DefWindowProc through WindowProc.
    if (!OnCommand(wParam, lParam)) return FALSE;
    *result = 0;
    return TRUE;
  }
  // Every control-colour message goes to the one WM_CTLCOLOR entry.
  const UINT key = message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC ? WM_CTLCOLOR : message;
  return DispatchMappedMessage(key, message, wParam, lParam, result);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper != nullptr) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }

LRESULT CWnd::Default() {
  // Replays the message WindowProc is handling now; called outside any handler, it passes an empty
  // message.
  return DefWindowProc(m_currentMessage.message, m_currentMessage.wParam, m_currentMessage.lParam);
}

void CWnd::OnDestroy() { Default(); }

void CWnd::OnClose() { Default(); }

// The default result is reinterpreted as the brush, since a control-colour message returns one.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
