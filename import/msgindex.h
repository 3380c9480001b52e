// The rebuilt message index: one msg_index row per copied message or notice.
#pragma once

#include <cstdint>

class SourceRow;

// One index row; texts are stored exactly as given.
struct IndexRow {
  std::int64_t msgId;       // the id the row received in its own new table
  const char16_t* msgUid;   // the user the row is filed under
  const char16_t* groupId;  // the conversation or container
  const char16_t* groupType;  // "SUC", "GROUP", "MUC", a notice's gtype or empty
  int type;                 // the kind code of the row's table
  const char16_t* uFrom;
  const char16_t* uTos;
  const char16_t* mtime;    // the normalised time text
  const char16_t* msg;      // the text to search in
  // Instead of msg: the text of this column of the old row, as read (it may
  // then travel as SQLite holds it).
  SourceRow* msgRow = nullptr;
  const char16_t* msgColumn = nullptr;
};

// The bound insert of one index row; its values in IndexRow order after the id.
extern const char16_t* const kMsgIndexInsertSql;
