// The few drawing calls that control-colour handlers make, with the Win32
// shapes. A device context only keeps its text colour and background mode;
// nothing is painted through it.
#pragma once

#include "platform/Win32Types.h"

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;

struct DeviceContext {
  COLORREF textColor = RGB(0, 0, 0);
  int backgroundMode = OPAQUE;
};

// A memory device context; DeleteDC frees it.
HDC CreateCompatibleDC(HDC reference);
BOOL DeleteDC(HDC dc);
// Each returns the previous value (CLR_INVALID / 0 for no context).
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
// The stock object of that index (always the same handle); null for an unknown index.
HGDIOBJ GetStockObject(int index);

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
