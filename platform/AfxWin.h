// The MFC pieces the module is written against, with MFC's names and call
// shapes: run-time class information, message maps, windows attached to C++
// objects, modal dialogs with data exchange, the application object and the
// module state. Only what the module uses is here.
#pragma once

#include "platform/MessageBox.h"
#include "platform/WinGdi.h"
#include "platform/WinUser.h"

class CCmdTarget;
class CDC;
class CWnd;
class CWinApp;

// ---- Run-time class information -------------------------------------------

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  const CRuntimeClass* m_pBaseClass;
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                 \
 public:                                            \
  static const CRuntimeClass class##class_name;     \
  const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                           \
  const CRuntimeClass class_name::class##class_name = {#class_name, RUNTIME_CLASS(base_class_name)}; \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

class CObject {
 public:
  static const CRuntimeClass classCObject;
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* runtimeClass) const;
};

// ---- Message maps -----------------------------------------------------------
// An entry maps a message to a small function that unpacks the message's
// parameters and calls the member handler with MFC's signature.

// MFC's single entry for all control-colour messages.
constexpr UINT WM_CTLCOLOR = 0x0019;

using AFX_PMSG = LRESULT (*)(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }     \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                     \
    using ThisClass [[maybe_unused]] = theClass;                                        \
    using TheBaseClass = baseClass;                                                     \
    static const AFX_MSGMAP_ENTRY messageEntries[] = {

#define END_MESSAGE_MAP()                                                                       \
      {0, nullptr}};                                                                            \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]}; \
    return &messageMap;                                                                         \
  }

namespace afx_detail {

template <typename Member>
struct MemberOwner;
template <typename Owner, typename Result, typename... Args>
struct MemberOwner<Result (Owner::*)(Args...)> {
  using type = Owner;
};

template <auto Member>
auto* Target(CCmdTarget* target) {
  return static_cast<typename MemberOwner<decltype(Member)>::type*>(target);
}

// afx_msg void OnXxx()
template <auto Member>
LRESULT OnVoid(CCmdTarget* target, UINT, WPARAM, LPARAM) {
  (Target<Member>(target)->*Member)();
  return 0;
}

// afx_msg LRESULT OnXxx(WPARAM, LPARAM)
template <auto Member>
LRESULT OnMessage(CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam) {
  return (Target<Member>(target)->*Member)(wParam, lParam);
}

// afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT); defined after CDC and CWnd.
template <auto Member>
LRESULT OnCtlColor(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace afx_detail

#define ON_MESSAGE(message, memberFxn) {message, &afx_detail::OnMessage<memberFxn>},
#define ON_WM_DESTROY() {WM_DESTROY, &afx_detail::OnVoid<&ThisClass::OnDestroy>},
#define ON_WM_CLOSE() {WM_CLOSE, &afx_detail::OnVoid<&ThisClass::OnClose>},
#define ON_WM_CTLCOLOR() {WM_CTLCOLOR, &afx_detail::OnCtlColor<&ThisClass::OnCtlColor>},

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  // Runs the handler of the message map (or a base class's map) for the
  // message; FALSE when no map has one.
  BOOL DispatchMappedMessage(UINT key, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ---- Device contexts -----------------------------------------------------------

class CDC : public CObject {
 public:
  CDC() = default;
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  operator HDC() const { return m_hDC; }
  BOOL CreateCompatibleDC(CDC* reference);
  BOOL DeleteDC();
  BOOL Attach(HDC dc);
  HDC Detach();
  COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }

 private:
  bool m_owned = false;
};

// ---- Windows ------------------------------------------------------------------

// The window procedure of every window attached to a CWnd.
LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

 public:
  CWnd() = default;
  // Destroys a window that is still attached (on its own thread).
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object attached to the window; null when none is.
  static CWnd* FromHandlePermanent(HWND window);
  // As FromHandlePermanent; MFC's temporary objects are not made here.
  static CWnd* FromHandle(HWND window) { return FromHandlePermanent(window); }
  BOOL Attach(HWND window);
  HWND Detach();
  // Attaches the window and routes its messages through this object; what
  // the object leaves unhandled goes to the window's former procedure.
  BOOL SubclassWindow(HWND window);

  CWnd* GetDlgItem(int id) const;
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Texts are UTF-16 (char16_t) on every system.
  void SetWindowText(const char16_t* text);
  virtual BOOL DestroyWindow();

  // Sees a queued message before it is dispatched; TRUE when it was handled.
  virtual BOOL PreTranslateMessage(MSG* message);
  // The message map first, then DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // Called once the window is gone (after WM_NCDESTROY).
  virtual void PostNcDestroy() {}

 protected:
  // The default processing of the message being handled.
  LRESULT Default();
  void OnDestroy();
  void OnClose();
  HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT controlKind);

  WNDPROC m_pfnSuper = nullptr;

  DECLARE_MESSAGE_MAP()

 private:
  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  MSG m_currentMessage{};
};

template <auto Member>
LRESULT afx_detail::OnCtlColor(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam) {
  CDC dc;
  dc.Attach(reinterpret_cast<HDC>(wParam));
  const UINT kind = message >= WM_CTLCOLORMSGBOX ? message - WM_CTLCOLORMSGBOX : CTLCOLOR_MSGBOX;
  const HBRUSH brush =
      (Target<Member>(target)->*Member)(&dc, CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), kind);
  dc.Detach();
  return reinterpret_cast<LRESULT>(brush);
}

// ---- Dialogs ------------------------------------------------------------------

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
};

// Binds control to the dialog's control with that id (once).
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);

  // Creates the dialog from its template in the current resource module,
  // runs its message loop until EndDialog, destroys it and returns the
  // result; -1 when the dialog could not be created.
  virtual INT_PTR DoModal();
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Ends the modal loop with the result once the current message is handled.
  void EndDialog(int result);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  // Enter and Escape become the OK and Cancel commands.
  BOOL PreTranslateMessage(MSG* message) override;

  UINT m_nIDHelp;

 protected:
  virtual void DoDataExchange(CDataExchange* exchange);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void RunModalLoop();
  BOOL PreTranslateTree(MSG* message);

  CWnd* m_pParentWnd;
  int m_nModalResult = -1;
  bool m_continueModal = false;
};

// ---- Application and module state ---------------------------------------------

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // The one application object of a module; registers itself with the module.
  explicit CWinApp(const char16_t* appName = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance();
  virtual int ExitInstance();

  const char16_t* m_pszAppName;
};

struct AFX_MODULE_STATE {
  CWinApp* m_pCurrentWinApp;
  HINSTANCE m_hCurrentInstanceHandle;
  HINSTANCE m_hCurrentResourceHandle;
};

// This module's own state (each module that carries this layer has one).
AFX_MODULE_STATE* AfxGetStaticModuleState();
// The state the calling thread works in now.
AFX_MODULE_STATE* AfxGetModuleState();

// Makes a module state current for one scope, then restores the previous one.
class AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state);
  ~AFX_MAINTAIN_STATE2();
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 private:
  AFX_MODULE_STATE* m_pPrevModuleState;
};

#define AFX_MANAGE_STATE(state) AFX_MAINTAIN_STATE2 afxManagedState(state)

// The module this code is part of (its load address, as on Windows).
HINSTANCE AfxGetInstanceHandle();
// Where dialog templates are looked up; the module itself until set.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resources);
CWinApp* AfxGetApp();

// The start and end of a module with an application object, as the loader
// runs them: InitInstance once the object is built, ExitInstance before it
// goes. Define one right after the application object, in its file.
class AfxModuleLifetime {
 public:
  explicit AfxModuleLifetime(CWinApp& app);
  ~AfxModuleLifetime();
  AfxModuleLifetime(const AfxModuleLifetime&) = delete;
  AfxModuleLifetime& operator=(const AfxModuleLifetime&) = delete;

 private:
  CWinApp& m_app;
};

// A message box owned by the application: the text, OK answered.
int AfxMessageBox(const char16_t* text, UINT type = MB_OK, UINT helpId = 0);
