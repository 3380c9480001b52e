// Inside the window layer: the records behind HWND and the per-thread
// message queues. Only platform/ includes this.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WinUser.h"

namespace window_layer {

// A message sent from another thread, waiting for its answer.
struct SentMessage;

struct Timer {
  HWND window;
  UINT_PTR id;
  std::chrono::milliseconds period;
  std::chrono::steady_clock::time_point due;
};

// The queue of one thread; exists once the thread creates a window or asks for messages.
struct ThreadQueue {
  DWORD threadId = 0;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  bool closed = false;  // the thread has ended: nothing more is delivered
};

// The calling thread's queue (made on first use).
std::shared_ptr<ThreadQueue> CurrentQueue();

// Forgets the window's timers (the window is going away).
void DropTimers(ThreadQueue& queue, HWND window);
// Forgets the messages posted to the window and not yet taken (it is gone:
// they must not reach a later window at the same address).
void DropPosted(ThreadQueue& queue, HWND window);

}  // namespace window_layer

struct WindowRecord {
  std::u16string className;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  HWND parent = nullptr;
  int id = 0;
  std::u16string text;
  LONG_PTR userData = 0;
  std::vector<HWND> children;
  DWORD threadId = 0;
  std::shared_ptr<window_layer::ThreadQueue> queue;
  bool destroying = false;
};

namespace window_layer {

// The live window behind a handle; null for a handle that is not (or no longer) a window.
std::shared_ptr<WindowRecord> FindWindowRecord(HWND window);
// Calls the window's current procedure on the calling thread.
LRESULT CallWindowRecord(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Forgets every window of a thread that has ended.
void ForgetThreadWindows(DWORD threadId);

}  // namespace window_layer
