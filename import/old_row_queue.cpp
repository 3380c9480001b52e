/*
 * Implements the bounded hand-over with one mutex and one condition variable that both threads
 * wait on: every change notifies all waiters, and each wait rechecks its own condition. New
 * batches are made only while fewer than the limit exist; after that they are reused through
 * giveBack. After close, emptyBatch returns null and hand drops its batch; after fail, next still
 * returns the queued batches before it returns null.
 */
#include "import/old_row_queue.h"

#include <utility>

std::unique_ptr<OldRowBatch> OldRowQueue::emptyBatch() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return closed_ || !empty_.empty() || made_ < limit_; });
  if (closed_) return nullptr;
  if (!empty_.empty()) {
    std::unique_ptr<OldRowBatch> batch = std::move(empty_.back());
    empty_.pop_back();
    return batch;
  }
  // The new batch is counted while the lock is held and allocated only after the lock is released.
  ++made_;
  lock.unlock();
  return std::make_unique<OldRowBatch>();
}

void OldRowQueue::hand(std::unique_ptr<OldRowBatch> batch, bool last) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    filled_.push_back(std::move(batch));
    if (last) ended_ = true;
  }
  changed_.notify_all();
}

void OldRowQueue::fail(int code, std::u16string message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    end_.failed = true;
    end_.code = code;
    end_.message = std::move(message);
  }
  changed_.notify_all();
}

std::unique_ptr<OldRowBatch> OldRowQueue::next() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return ended_ || !filled_.empty(); });
  if (filled_.empty()) return nullptr;
  std::unique_ptr<OldRowBatch> batch = std::move(filled_.front());
  filled_.pop_front();
  return batch;
}

void OldRowQueue::giveBack(std::unique_ptr<OldRowBatch> batch) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    empty_.push_back(std::move(batch));
  }
  changed_.notify_all();
}

void OldRowQueue::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}
