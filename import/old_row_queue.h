// The bounded hand-over of old rows from the reader thread to the worker: a
// fixed number of batches circulate, so memory stays flat however long the
// table. The reader fills an empty batch, works out its writes and hands it
// on; the worker makes the writes and gives the batch back.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "import/old_row_batch.h"

class OldRowQueue {
 public:
  // batches: how many circulate; made: how many of them the reader already
  // holds (filled before the queue was made).
  explicit OldRowQueue(std::size_t batches, std::size_t made = 0) : limit_(batches), made_(made) {}

  // Reader: an empty batch to fill; waits while every batch is in use. Null
  // once the worker has closed the queue.
  std::unique_ptr<OldRowBatch> emptyBatch();
  // Reader: a filled batch, in order; last: no rows follow it.
  void hand(std::unique_ptr<OldRowBatch> batch, bool last);
  // Reader: the read failed; the worker gets the reason after the batches
  // handed before.
  void fail(int code, std::u16string message);

  // The reader's outcome once every batch is taken.
  struct End {
    bool failed = false;
    int code = 0;
    std::u16string message;
  };
  // Worker: the next batch; waits for it. Null at the end (see end()).
  std::unique_ptr<OldRowBatch> next();
  const End& end() const { return end_; }
  // Worker: a batch whose rows are written, for the reader to fill again.
  void giveBack(std::unique_ptr<OldRowBatch> batch);
  // Worker: no more batches are wanted; a waiting reader stops.
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::size_t limit_;
  std::size_t made_ = 0;
  std::vector<std::unique_ptr<OldRowBatch>> empty_;
  std::deque<std::unique_ptr<OldRowBatch>> filled_;
  bool ended_ = false;  // the reader handed its last batch or failed
  bool closed_ = false;
  End end_;
};
