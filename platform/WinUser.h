// Windows and their messages with the Win32 call shapes: window classes,
// window records, one message queue per thread that owns windows, sent and
// posted messages, timers and the dialog defaults. A window belongs to the
// thread that created it; its procedure only ever runs on that thread.
#pragma once

#include "platform/MessageBox.h"
#include "platform/Win32Types.h"

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_USER = 0x0400;

// The kind of a control-colour request, counted from WM_CTLCOLORMSGBOX.
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_STATIC = 6;

constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;

constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_POPUP = 0x80000000u;

constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_ID = -12;
constexpr int GWLP_USERDATA = -21;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// The class of dialog windows; its procedure is DefDlgProcW.
constexpr LPCWSTR WC_DIALOG = u"#32770";

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
};

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  void* hIcon;
  void* hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

// What WM_CREATE carries in lParam.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

// Window classes and windows. A class name may be registered once per process.
ATOM RegisterClassW(const WNDCLASSW* windowClass);
// A child window (WS_CHILD) takes menu as its control id. WM_CREATE answered
// with -1 destroys the new window again and gives null.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
// Sends WM_DESTROY, destroys the children, sends WM_NCDESTROY, forgets the
// window. Only the window's own thread may destroy it.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetParent(HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
int GetWindowTextW(HWND window, LPWSTR buffer, int size);
int GetWindowTextLengthW(HWND window);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
// The thread that owns the window (0 for no window); processId receives 0.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default processing: WM_CLOSE destroys the window; WM_SETTEXT and
// WM_GETTEXT keep its text; everything else answers 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default processing of a dialog: WM_CLOSE posts the Cancel command.
LRESULT DefDlgProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Enter and Escape typed into a dialog become its OK and Cancel commands.
// TRUE when the message was a key message for the dialog (then it is handled).
BOOL IsDialogMessageW(HWND dialog, MSG* message);

// Runs the window's handler and returns its result. From another thread
// than the window's, it waits until the window's thread has handled it
// (meanwhile it still handles what other threads send to its own windows).
// 0 for a window that does not exist or whose thread has ended.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the window's thread and returns at once; a null
// window queues it for the calling thread. FALSE for a window that does not exist.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Waits for the next message of the calling thread (sent messages are handled
// on the way); 0 once WM_QUIT arrives. A null window takes any window's
// messages; min and max 0 take every message.
BOOL GetMessageW(MSG* message, HWND window, UINT min, UINT max);
// As GetMessageW without waiting: FALSE when there is nothing.
BOOL PeekMessageW(MSG* message, HWND window, UINT min, UINT max, UINT remove);
// Key messages are not turned into characters here; FALSE.
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
void PostQuitMessage(int exitCode);

// A WM_TIMER (wParam id) for the window every elapse milliseconds, low in
// priority like Windows' timers; 0 when the window is not the caller's.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, void* timerProc);
BOOL KillTimer(HWND window, UINT_PTR id);
