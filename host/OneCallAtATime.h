// One call of the export at a time in the process. The progress dialog has
// no owner, so the host's windows stay usable while it runs and may call
// the export again, as may another thread; such a call would close the
// running worker's connections under it.
#pragma once

#include <atomic>

// Enters the call unless another call of this module is running; held until destroyed.
class OneCallAtATime {
 public:
  OneCallAtATime() : entered_(!Running().exchange(true)) {}
  ~OneCallAtATime() {
    if (entered_) Running().store(false);
  }
  OneCallAtATime(const OneCallAtATime&) = delete;
  OneCallAtATime& operator=(const OneCallAtATime&) = delete;

  bool entered() const { return entered_; }

 private:
  static std::atomic<bool>& Running() {
    static std::atomic<bool> running{false};
    return running;
  }
  const bool entered_;
};
