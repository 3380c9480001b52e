// Window messages with the Win32 call shapes (declarations; the window and
// message-queue implementation lives beside them in platform/).
#pragma once

#include "platform/Win32Types.h"

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_USER = 0x0400;
constexpr WPARAM VK_ESCAPE = 0x1B;

// Runs the window's handler and returns its result. From another thread
// than the window's, it waits until the window's thread has handled it.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the window's thread and returns at once.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
