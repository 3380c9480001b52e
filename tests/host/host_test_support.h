// What the host tests share: the host's resource module with the progress
// dialog's template, and a guard that ends a test that hangs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "hostapi/progress_dialog.h"
#include "platform/CommCtrl.h"
#include "platform/DialogTemplate.h"

inline constexpr DialogItemTemplate kProgressBarItems[] = {{PROGRESS_CLASSW, IDC_IMPORT_PROGRESS_BAR, u""}};
inline constexpr DialogTemplate kProgressDialogs[] = {
    {static_cast<int>(IDD_IMPORT_PROGRESS), u"Importing", kProgressBarItems, 1}};
inline constexpr ResourceTable kHostResources = MakeResourceTable(kProgressDialogs, 1);

// Two threads waiting on each other never return: end the program with a
// message instead of leaving the test runner waiting.
class HangGuard {
 public:
  explicit HangGuard(const char* what) : what_(what), watcher_([this] { watch(); }) {}
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    watcher_.join();
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!wake_.wait_for(lock, std::chrono::minutes(2), [this] { return done_; })) {
      std::fprintf(stderr, "hang: %s did not finish\n", what_);
      std::abort();
    }
  }
  const char* what_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread watcher_;
};
