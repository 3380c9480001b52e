/*
 * Exercises the platform's window layer through small test classes: message maps that fall back
 * from a class to its base, run-time class information, modal dialogs built from an in-memory
 * resource table, module state scoping, application start and end, and wide-character locale
 * setting. BaseWindow and DerivedWindow record in calls which handlers ran, in order.
 * ScriptedDialog posts messages the test chooses from OnInitDialog, so that the modal loop ends by
 * itself. DialogTest points the resource handle at its own table before each test and back at the
 * module after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/AfxCmn.h"
#include "platform/AfxWin.h"
#include "platform/DialogTemplate.h"
#include "platform/Locale.h"

namespace {

constexpr UINT kPing = WM_USER + 7;
constexpr UINT kDialogId = 300;
constexpr int kBarId = 17;

// A small hierarchy with maps at two levels.
class BaseWindow : public CWnd {
 public:
  // Names of the handlers that ran, in call order, read by the test after the window is gone.
  std::vector<std::string> calls;

 protected:
  LRESULT OnPing(WPARAM wParam, LPARAM) {
    calls.push_back("base ping");
    // The result goes back to SendMessage, so 41 comes back as 42.
    return static_cast<LRESULT>(wParam) + 1;
  }
  void OnDestroy() {
    calls.push_back("base destroy");
    CWnd::OnDestroy();
  }
  DECLARE_MESSAGE_MAP()
};

// DerivedWindow's map has no entry for kPing, so that message is found here by walking on to the
// base map.
BEGIN_MESSAGE_MAP(BaseWindow, CWnd)
ON_MESSAGE(kPing, &BaseWindow::OnPing)
ON_WM_DESTROY()
END_MESSAGE_MAP()

class DerivedWindow : public BaseWindow {
 public:
  UINT lastColourKind = 99;

 protected:
  void OnDestroy() {
    calls.push_back("derived destroy");
    // Calling the base handler adds "base destroy" after "derived destroy" and lets
    // CWnd::OnDestroy run.
    BaseWindow::OnDestroy();
  }
  // kind comes from the message: WM_CTLCOLORSTATIC gives CTLCOLOR_STATIC, and WM_CTLCOLORDLG gives
  // CTLCOLOR_DLG. The brush returned becomes SendMessage's result.
  HBRUSH OnCtlColor(CDC* dc, CWnd*, UINT kind) {
    lastColourKind = kind;
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedWindow, BaseWindow)
ON_WM_DESTROY()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

HWND PlainWindow() {
  // A zero-size popup of the dialog class with no owner, made only to have a handle to subclass.
  return CreateWindowExW(0, WC_DIALOG, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

TEST(MessageMapTest, HandlersAreFoundInTheClassOrItsBases) {
  DerivedWindow window;
  // Subclassing attaches the object, so FromHandlePermanent maps the handle back to it and its
  // maps see the messages.
  ASSERT_TRUE(window.SubclassWindow(PlainWindow()));
  EXPECT_EQ(CWnd::FromHandlePermanent(window.m_hWnd), &window);
  EXPECT_EQ(window.SendMessage(kPing, 41), 42);

  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  // The memory DC goes in wParam; the handler sets its background mode, which is checked below.
  const LRESULT brush = window.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(brush), GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(window.lastColourKind, CTLCOLOR_STATIC);
  EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
  window.SendMessage(WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
  EXPECT_EQ(window.lastColourKind, CTLCOLOR_DLG);

  HWND handle = window.m_hWnd;
  EXPECT_TRUE(window.DestroyWindow());
  EXPECT_EQ(window.calls, (std::vector<std::string>{"base ping", "derived destroy", "base destroy"}));
  EXPECT_EQ(window.m_hWnd, nullptr);  // detached once the window is gone
  // The old handle is no longer in the permanent map either.
  EXPECT_EQ(CWnd::FromHandlePermanent(handle), nullptr);
}

TEST(MessageMapTest, RunTimeClassesKnowTheirBases) {
  // Constructed with a template id but never created; only its class information is read.
  CDialog dialog(1);
  EXPECT_STREQ(dialog.GetRuntimeClass()->m_lpszClassName, "CDialog");
  EXPECT_TRUE(dialog.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(dialog.IsKindOf(RUNTIME_CLASS(CObject)));
  CWnd window;
  EXPECT_FALSE(window.IsKindOf(RUNTIME_CLASS(CDialog)));
}

// A dialog whose test decides what happens once it is up.
class ScriptedDialog : public CDialog {
 public:
  explicit ScriptedDialog(UINT id) : CDialog(id) {}
  std::vector<MSG> toPost;
  int barPosition = -1;
  int initCalls = 0;
  CProgressCtrl bar;

  BOOL OnInitDialog() override {
    // The base runs first and binds bar to control kBarId through DoDataExchange, so SetRange and
    // SetPos below reach a live control.
    CDialog::OnInitDialog();
    ++initCalls;
    bar.SetRange(0, 10);
    bar.SetPos(3);
    // Messages posted here reach the modal loop only after initialisation, in list order.
    for (const MSG& message : toPost) PostMessage(message.message, message.wParam, message.lParam);
    return TRUE;
  }

 protected:
  void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, kBarId, bar); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The position is read while the control still exists; once the dialog is gone, bar's handle
    // is null.
    if (message == WM_DESTROY) barPosition = bar.GetPos();
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { AfxSetResourceHandle(ResourceModuleHandle(resources_)); }
  void TearDown() override { AfxSetResourceHandle(AfxGetInstanceHandle()); }

  static constexpr DialogItemTemplate items_[] = {{PROGRESS_CLASSW, kBarId, u""}};
  static constexpr DialogTemplate dialogs_[] = {{kDialogId, u"Test", items_, 1}};
  // One template, with id kDialogId and title Test, holding the single progress control.
  static constexpr ResourceTable resources_ = MakeResourceTable(dialogs_, 1);
};

TEST_F(DialogTest, EndRequestsEndTheModalLoopWithTheirResult) {
  struct Case {
    const char* what;
    MSG request;
    INT_PTR result;
  };
  const Case cases[] = {
      {"close", {nullptr, WM_CLOSE, 0, 0, 0}, IDCANCEL},
      {"Enter", {nullptr, WM_KEYDOWN, VK_RETURN, 1, 0}, IDOK},
      {"Escape", {nullptr, WM_KEYDOWN, VK_ESCAPE, 1, 0}, IDCANCEL},
      {"OK command", {nullptr, WM_COMMAND, IDOK, 0, 0}, IDOK},
  };
  for (const Case& c : cases) {
    ScriptedDialog dialog(kDialogId);
    // The plain key A goes first and must not end the dialog; the request after it ends the dialog
    // with c.result.
    dialog.toPost = {{nullptr, WM_KEYDOWN, 'A', 1, 0}, c.request};
    EXPECT_EQ(dialog.DoModal(), c.result) << c.what;
    EXPECT_EQ(dialog.initCalls, 1) << c.what;
    EXPECT_EQ(dialog.barPosition, 3) << c.what;  // the bar was bound by data exchange
    EXPECT_EQ(dialog.m_hWnd, nullptr) << c.what;
    EXPECT_EQ(dialog.bar.m_hWnd, nullptr) << c.what;
  }
}

TEST_F(DialogTest, MissingTemplateMeansNoDialog) {
  ScriptedDialog dialog(kDialogId + 1);
  // kDialogId + 1 has no template, so DoModal gives -1 without calling OnInitDialog.
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(dialog.initCalls, 0);
  AfxSetResourceHandle(AfxGetInstanceHandle());  // the module itself carries no templates
  ScriptedDialog again(kDialogId);
  EXPECT_EQ(again.DoModal(), -1);
}

TEST(ModuleStateTest, AStateIsCurrentForOneScope) {
  // The third field is what AfxGetResourceHandle reports while this state is current.
  AFX_MODULE_STATE other{nullptr, nullptr, reinterpret_cast<HINSTANCE>(0x1000)};
  HINSTANCE own = AfxGetInstanceHandle();
  EXPECT_NE(own, nullptr);
  EXPECT_EQ(AfxGetModuleState(), AfxGetStaticModuleState());
  {
    // other is current from here to the end of the block, and the previous state comes back after
    // it.
    AFX_MANAGE_STATE(&other);
    EXPECT_EQ(AfxGetModuleState(), &other);
    EXPECT_EQ(AfxGetResourceHandle(), reinterpret_cast<HINSTANCE>(0x1000));
  }
  EXPECT_EQ(AfxGetModuleState(), AfxGetStaticModuleState());
  EXPECT_EQ(AfxGetInstanceHandle(), own);
}

TEST(ModuleStateTest, LifetimeRunsInitAndExitOfTheApplication) {
  struct App : CWinApp {
    int inits = 0, exits = 0;
    // Returning the count makes the first call succeed with 1.
    BOOL InitInstance() override { return ++inits; }
    int ExitInstance() override { return ++exits; }
  } app;
  EXPECT_EQ(AfxGetApp(), &app);
  {
    // The lifetime object runs InitInstance when constructed and ExitInstance when the scope ends.
    AfxModuleLifetime lifetime(app);
    EXPECT_EQ(app.inits, 1);
    EXPECT_EQ(app.exits, 0);
  }
  EXPECT_EQ(app.exits, 1);
}

TEST(LocaleTest, SetsAndReadsTheLocale) {
  const wchar_t* set = _wsetlocale(LC_ALL, L"C");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(std::wstring(set), L"C");
  EXPECT_EQ(std::wstring(_wsetlocale(LC_ALL, nullptr)), L"C");
  // An unknown locale name is refused with nullptr.
  EXPECT_EQ(_wsetlocale(LC_ALL, L"no_SUCH.locale"), nullptr);
}

}  // namespace
