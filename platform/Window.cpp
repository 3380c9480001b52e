// Window classes and window records: creation, destruction, text, the values
// kept with a window and the default window and dialog procedures.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "platform/CommCtrl.h"
#include "platform/SystemError.h"
#include "platform/Threads.h"
#include "platform/WinGdi.h"
#include "platform/WindowRecord.h"

namespace {

// This one mutex guards both maps and the record fields read or written here (text, proc, id,
// userData, children, destroying).
std::mutex windowsMutex;
// Keys are the records' own addresses. The map holds the owning reference; an erased record lives
// on only while some caller still holds a shared_ptr to it.
std::unordered_map<HWND, std::shared_ptr<WindowRecord>> windows;
// Names are compared exactly, so class names are case-sensitive.
std::map<std::u16string, WNDCLASSW> classes;
// Each successful registration takes the next value: the first gives 0xC000, the second 0xC001.
ATOM nextAtom = 0xC000;

std::u16string TextOf(LPCWSTR text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// The classes every process has: dialogs and the progress bar.
void RegisterSystemClasses() {
  // call_once registers the system classes exactly once, even when threads create their first
  // windows together.
  static std::once_flag once;
  // RegisterClassW takes windowsMutex itself, so this must run before FindClass locks it.
  std::call_once(once, [] {
    const WNDCLASSW dialog{0, DefDlgProcW, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, WC_DIALOG};
    RegisterClassW(&dialog);
    const WNDCLASSW progress{0,       ProgressWndProc, 0, 0, nullptr, nullptr, nullptr, nullptr,
                             nullptr, PROGRESS_CLASSW};
    RegisterClassW(&progress);
  });
}

// Copies the class out so the caller can use it after the lock is released.
bool FindClass(LPCWSTR name, WNDCLASSW& found) {
  RegisterSystemClasses();
  std::lock_guard<std::mutex> lock(windowsMutex);
  const auto entry = classes.find(TextOf(name));
  if (entry == classes.end()) return false;
  found = entry->second;
  return true;
}

}  // namespace

namespace window_layer {

std::shared_ptr<WindowRecord> FindWindowRecord(HWND window) {
  if (window == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(windowsMutex);
  const auto found = windows.find(window);
  return found == windows.end() ? nullptr : found->second;
}

// The procedure is read under the lock but called after it is released, so a procedure may call
// functions that lock windowsMutex. It reads the current proc on each call, so a replaced
// GWLP_WNDPROC applies to the next message. An unknown window answers 0.
LRESULT CallWindowRecord(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> lock(windowsMutex);
    const auto found = windows.find(window);
    if (found == windows.end()) return 0;
    proc = found->second->proc;
  }
  return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}

// Drops every record of the thread at once, without sending any message; erase returns the next
// iterator, so the loop stays valid.
void ForgetThreadWindows(DWORD threadId) {
  std::lock_guard<std::mutex> lock(windowsMutex);
  for (auto entry = windows.begin(); entry != windows.end();) {
    if (entry->second->threadId == threadId)
      entry = windows.erase(entry);
    else
      ++entry;
  }
}

}  // namespace window_layer

using window_layer::FindWindowRecord;

// A null class, name or procedure gives 0. A name that is already registered also gives 0 and
// keeps the first class.
ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
      windowClass->lpfnWndProc == nullptr)
    return 0;
  std::lock_guard<std::mutex> lock(windowsMutex);
  if (!classes.emplace(windowClass->lpszClassName, *windowClass).second) return 0;
  return nextAtom++;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  WNDCLASSW windowClass{};
  if (!FindClass(className, windowClass)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  const auto parentRecord = FindWindowRecord(parent);
  // A null parent makes a top-level window; a non-null parent must be a live window.
  if (parent != nullptr && parentRecord == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }

  auto record = std::make_shared<WindowRecord>();
  record->className = TextOf(className);
  record->proc = windowClass.lpfnWndProc;
  record->instance = instance;
  record->style = style;
  record->parent = parent;
  // For a child, the menu handle's value is its control id: (HMENU)1001 gives id 1001. Any other
  // window gets id 0.
  record->id = (style & WS_CHILD) != 0 ? static_cast<int>(reinterpret_cast<std::intptr_t>(menu)) : 0;
  record->text = TextOf(windowName);
  record->threadId = GetCurrentThreadId();
  // Timers and posted messages for this window later go to the creating thread's queue.
  record->queue = window_layer::CurrentQueue();
  HWND window = record.get();
  {
    std::lock_guard<std::mutex> lock(windowsMutex);
    // The window is registered and linked to its parent before WM_CREATE, so the procedure can
    // already use the handle and GetDlgItem finds it.
    windows.emplace(window, record);
    if (parentRecord != nullptr) parentRecord->children.push_back(window);
  }

  // create lives in this frame; the pointer in lParam is valid only during the WM_CREATE call.
  CREATESTRUCTW create{param,  instance, menu,       parent,    height, width,
                       y,      x,        static_cast<LONG>(style), windowName, className, exStyle};
  // Tearing down through DestroyWindow means WM_DESTROY and WM_NCDESTROY still reach the
  // procedure.
  if (SendMessageW(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  return window;
}

BOOL DestroyWindow(HWND window) {
  const auto record = FindWindowRecord(window);
  // Only the owning thread may destroy; an unknown window or another thread gives FALSE.
  if (record == nullptr || record->threadId != GetCurrentThreadId()) return FALSE;
  std::vector<HWND> children;
  {
    std::lock_guard<std::mutex> lock(windowsMutex);
    // The flag makes a second DestroyWindow during destruction return FALSE instead of sending the
    // messages twice. That happens, for example, when WM_DESTROY handling closes the window again.
    if (record->destroying) return FALSE;
    record->destroying = true;
  }
  SendMessageW(window, WM_DESTROY, 0, 0);
  {
    std::lock_guard<std::mutex> lock(windowsMutex);
    // Copied under the lock, because each child's DestroyWindow removes itself from this list.
    children = record->children;
  }
  // Children go after the parent's WM_DESTROY and before its WM_NCDESTROY. Each child passes its
  // own thread check, so a child owned by another thread is refused and stays.
  for (HWND child : children) DestroyWindow(child);
  SendMessageW(window, WM_NCDESTROY, 0, 0);

  // Timers are dropped while the record is still reachable through record->queue.
  window_layer::DropTimers(*record->queue, window);
  {
    std::lock_guard<std::mutex> lock(windowsMutex);
    windows.erase(window);
    // The parent may already be unknown; then there is nothing to unlink.
    const auto parent = windows.find(record->parent);
    if (parent != windows.end()) {
      auto& siblings = parent->second->children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
  }
  // Once the window is unknown nothing more can be posted to it.
  window_layer::DropPosted(*record->queue, window);
  return TRUE;
}

BOOL IsWindow(HWND window) { return FindWindowRecord(window) != nullptr ? TRUE : FALSE; }

HWND GetParent(HWND window) {
  const auto record = FindWindowRecord(window);
  return record != nullptr ? record->parent : nullptr;
}

// Only direct children are searched, in creation order; when ids repeat, the first match wins.
HWND GetDlgItem(HWND dialog, int id) {
  const auto record = FindWindowRecord(dialog);
  if (record == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(windowsMutex);
  for (HWND child : record->children) {
    const auto found = windows.find(child);
    if (found != windows.end() && found->second->id == id) return child;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  const auto record = FindWindowRecord(window);
  return record != nullptr ? record->id : 0;
}

// Goes through the window's procedure, so a procedure may intercept WM_SETTEXT. The result is TRUE
// only when the procedure answered nonzero.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  return static_cast<int>(
      SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window) {
  return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

// An unknown index gives 0, the same as an unknown window.
LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  const auto record = FindWindowRecord(window);
  if (record == nullptr) return 0;
  std::lock_guard<std::mutex> lock(windowsMutex);
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(record->proc);
    case GWLP_ID:
      return record->id;
    case GWLP_USERDATA:
      return record->userData;
    default:
      return 0;
  }
}

// An unknown index changes nothing and returns 0.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  const auto record = FindWindowRecord(window);
  if (record == nullptr) return 0;
  std::lock_guard<std::mutex> lock(windowsMutex);
  LONG_PTR previous = 0;
  switch (index) {
    case GWLP_WNDPROC:
      previous = reinterpret_cast<LONG_PTR>(record->proc);
      record->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_ID:
      previous = record->id;
      record->id = static_cast<int>(value);
      break;
    case GWLP_USERDATA:
      previous = record->userData;
      record->userData = value;
      break;
    default:
      break;
  }
  return previous;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  // processId always receives 0, even for an unknown window.
  if (processId != nullptr) *processId = 0;
  const auto record = FindWindowRecord(window);
  return record != nullptr ? record->threadId : 0;
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return procedure != nullptr ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // Only the owning thread actually destroys; from another thread DestroyWindow returns FALSE
      // and the window stays.
      DestroyWindow(window);
      return 0;
    case WM_SETTEXT: {
      const auto record = FindWindowRecord(window);
      if (record == nullptr) return FALSE;
      std::lock_guard<std::mutex> lock(windowsMutex);
      // A null lParam clears the text.
      record->text = TextOf(reinterpret_cast<LPCWSTR>(lParam));
      return TRUE;
    }
    case WM_GETTEXTLENGTH:
    case WM_GETTEXT: {
      const auto record = FindWindowRecord(window);
      if (record == nullptr) return 0;
      std::lock_guard<std::mutex> lock(windowsMutex);
      // The length counts UTF-16 units and leaves out the terminator.
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(record->text.size());
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (buffer == nullptr || wParam == 0) return 0;
      // wParam is the buffer size including the terminator: text "Hello" with wParam 4 copies
      // "Hel", writes the terminator and returns 3.
      const std::size_t count = std::min<std::size_t>(record->text.size(), wParam - 1);
      record->text.copy(buffer, count);
      buffer[count] = u'\0';
      return static_cast<LRESULT>(count);
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // Every control-colour request gets the same stock white brush.
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    default:
      return 0;
  }
}

LRESULT DefDlgProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // The command is posted, not sent, so it arrives later through the message loop; the dialog is
    // not destroyed here.
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

BOOL IsDialogMessageW(HWND dialog, MSG* message) {
  if (message == nullptr || (message->message != WM_KEYDOWN && message->message != WM_KEYUP))
    return FALSE;
  // Only keys typed into the dialog or one of its controls.
  HWND target = message->hwnd;
  while (target != nullptr && target != dialog) target = GetParent(target);
  // Keys for windows outside the dialog are left to the caller.
  if (target == nullptr) return FALSE;
  // Only key-down Enter and Escape become commands, sent at once; other key messages are
  // dispatched normally. TRUE in both cases, so the caller must not dispatch the message again.
  if (message->message == WM_KEYDOWN && message->wParam == VK_RETURN)
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  else if (message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE)
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  else
    DispatchMessageW(message);
  return TRUE;
}
