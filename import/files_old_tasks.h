// The task ids that have a row in the old ft_file table. The old table has
// no index on task_id, so asking it once per task would read it once per
// task; it is read once, on first use, and asked in memory after that.
#pragma once

#include <string>
#include <unordered_set>

class OldFileTasks {
 public:
  // True when the old ft_file has a row for taskId; throws IDBException* when
  // the old table cannot be read (the first call reads it).
  bool contains(const char16_t* taskId);

 private:
  bool loaded_ = false;
  std::unordered_set<std::u16string> taskIds_;
};
