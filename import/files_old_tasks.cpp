/*
 * Reads every task_id of the old ft_file into a set on the first contains call, then answers each
 * later call from memory.
 */
#include "import/files_old_tasks.h"

#include "import/session.h"

bool OldFileTasks::contains(const char16_t* taskId) {
  if (!loaded_) {
    IDBRecordset* rows = nullptr;
    try {
      SourceDb->execQuery(u"select task_id from ft_file", &rows);
      for (; !rows->isEof(); rows->moveNext()) {
        const char16_t* value = rows->getValue(0);
        if (value != nullptr) taskIds_.insert(value);  // a NULL task_id matches no task
      }
    } catch (...) {
      if (rows != nullptr) rows->release();
      throw;
    }
    rows->release();
    // Set only after a full read, so a failed read is tried again on the next call.
    loaded_ = true;
  }
  return taskIds_.count(taskId != nullptr ? taskId : u"") != 0;
}
