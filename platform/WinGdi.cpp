/*
 * Gives device contexts and stock objects a minimal form. A context is a heap DeviceContext
 * holding only a text colour and a background mode. Stock objects are static records; their
 * address is the handle.
 */
#include "platform/WinGdi.h"

struct GdiObject {
  int stockIndex;
};

namespace {

// Six entries, so indices 0 to 5 resolve, covering WHITE_BRUSH, BLACK_BRUSH and NULL_BRUSH;
// static, so never freed.
GdiObject stockObjects[] = {{0}, {1}, {2}, {3}, {4}, {5}};

}  // namespace

HDC CreateCompatibleDC(HDC) { return new DeviceContext(); }

BOOL DeleteDC(HDC dc) {
  if (dc == nullptr) return FALSE;
  delete dc;
  return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (dc == nullptr) return CLR_INVALID;
  const COLORREF previous = dc->textColor;
  dc->textColor = color;
  return previous;
}

COLORREF GetTextColor(HDC dc) { return dc != nullptr ? dc->textColor : CLR_INVALID; }

int SetBkMode(HDC dc, int mode) {
  // Any other mode is refused: the result is 0 and the context keeps its mode.
  if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int previous = dc->backgroundMode;
  dc->backgroundMode = mode;
  return previous;
}

int GetBkMode(HDC dc) { return dc != nullptr ? dc->backgroundMode : 0; }

HGDIOBJ GetStockObject(int index) {
  constexpr int count = static_cast<int>(sizeof(stockObjects) / sizeof(stockObjects[0]));
  // Out-of-range or negative indices give null.
  return index >= 0 && index < count ? &stockObjects[index] : nullptr;
}
