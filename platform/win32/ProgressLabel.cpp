/*
 * Draws each progress bar's window text centred over the bar in a dialog. ShowProgressLabels walks
 * the dialog's children, LabelIfBar subclasses the ones whose class is the progress class, and
 * LabelledBarProc lets the bar paint itself before DrawLabel writes the text on top in the
 * parent's font.
 */
#include "platform/win32/ProgressLabel.h"

#include <commctrl.h>

#include <string>

namespace {

constexpr UINT_PTR kLabelSubclassId = 0x4C4C;  // one subclass of ours per bar

std::wstring TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  // GetWindowTextW returns the count of characters copied, so the resize shrinks the string to the
  // text and drops the terminator slot.
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

void DrawLabel(HWND bar) {
  const std::wstring text = TextOf(bar);
  if (text.empty()) return;
  HDC dc = GetDC(bar);
  if (dc == nullptr) return;
  RECT area{};
  GetClientRect(bar, &area);
  auto font = reinterpret_cast<HFONT>(SendMessageW(GetParent(bar), WM_GETFONT, 0, 0));
  HGDIOBJ previousFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (previousFont != nullptr) SelectObject(dc, previousFont);
  ReleaseDC(bar, dc);
}

LRESULT CALLBACK LabelledBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_PAINT: {
      // The bar paints first so that the label lands over it, not under it.
      const LRESULT result = DefSubclassProc(bar, message, wParam, lParam);
      DrawLabel(bar);
      return result;
    }
    case WM_SETTEXT: {
      const LRESULT result = DefSubclassProc(bar, message, wParam, lParam);
      // The bar never draws its text itself; invalidating forces a WM_PAINT that draws the new
      // label in place of the old one.
      InvalidateRect(bar, nullptr, TRUE);
      return result;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(bar, &LabelledBarProc, kLabelSubclassId);
      return DefSubclassProc(bar, message, wParam, lParam);
    default:
      return DefSubclassProc(bar, message, wParam, lParam);
  }
}

BOOL CALLBACK LabelIfBar(HWND child, LPARAM) {
  wchar_t className[32] = {};
  GetClassNameW(child, className, 32);
  if (lstrcmpiW(className, PROGRESS_CLASSW) == 0) SetWindowSubclass(child, &LabelledBarProc, kLabelSubclassId, 0);
  return TRUE;
}

}  // namespace

void ShowProgressLabels(HWND dialog) { EnumChildWindows(dialog, &LabelIfBar, 0); }
