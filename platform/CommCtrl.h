// The progress bar control with the Win32 messages. Here it draws itself on
// standard error: on a terminal one bar line that is redrawn in place (count,
// elapsed time, the window text as the item being worked on); otherwise one
// plain line each time the position moves on, naming the item that step
// finished (the window text as it was when the step before was taken).
#pragma once

#include "platform/WinUser.h"

constexpr LPCWSTR PROGRESS_CLASSW = u"msctls_progress32";

constexpr UINT PBM_SETRANGE = WM_USER + 1;    // lParam: low word min, high word max
constexpr UINT PBM_SETPOS = WM_USER + 2;      // wParam: position; returns the previous one
constexpr UINT PBM_DELTAPOS = WM_USER + 3;    // wParam: amount; returns the previous position
constexpr UINT PBM_SETSTEP = WM_USER + 4;     // wParam: step; returns the previous step
constexpr UINT PBM_STEPIT = WM_USER + 5;      // advances by the step; returns the previous position
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;  // wParam min, lParam max
constexpr UINT PBM_GETRANGE = WM_USER + 7;    // wParam TRUE: min, FALSE: max; lParam PBRANGE* or null
constexpr UINT PBM_GETPOS = WM_USER + 8;

struct PBRANGE {
  int iLow;
  int iHigh;
};

// The procedure of PROGRESS_CLASSW (registered with the system classes).
LRESULT ProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
