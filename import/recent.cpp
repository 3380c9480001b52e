// The recent conversations: the old last_index fills both last_msg (every
// row, old ids kept) and last_session (the 15 newest one-to-one rows,
// numbered from 1).
#include "import/column_copy.h"
#include "import/handlers.h"

namespace {

// A row's type tells the kind of its conversation and where its id is kept;
// these are the kind codes and texts of the message index.
struct Conversation {
  int type;
  const char16_t* kind;
  const char16_t* idColumn;
};

constexpr Conversation kConversations[] = {
    {0, u"SUC", u"user_id"},
    {1, u"MUC", u"room_id"},
    {24, u"GROUP", u"room_id"},
};

// Null for a type without a conversation kind: kind and id stay empty.
const Conversation* ConversationOf(SourceRow& row) {
  const int type = row.int32(u"type");
  for (const Conversation& conversation : kConversations)
    if (conversation.type == type) return &conversation;
  return nullptr;
}

void BindConversationId(SourceRow& row, RowInsert& insert) {
  const Conversation* conversation = ConversationOf(row);
  insert.text(conversation != nullptr ? row.textPtr(conversation->idColumn) : u"");
}

void BindConversationKind(SourceRow& row, RowInsert& insert) {
  const Conversation* conversation = ConversationOf(row);
  insert.text(conversation != nullptr ? conversation->kind : u"");
}

constexpr ColumnValue kLastMsgValues[] = {
    Int64Of(u"id"),   Int64Of(u"msg_id"),    Derived(BindConversationId),
    Derived(BindConversationKind), Int32Of(u"type"), TextOf(u"user_id"),
    TimeOf(u"mtime"), TextOf(u"msg"),
};
constexpr PlainTable kLastMsg{
    {u"select * from last_index order by mtime desc",
     u"insert into last_msg(id, msg_id, group_id, group_type, type, user_id, mtime, "
     u"msg) values(?, ?, ?, ?, ?, ?, ?, ?)"},
    Columns(kLastMsgValues)};

// The new table's last column holds 10 in every row.
constexpr std::int64_t kLastSessionTail = 10;

// No id base: the numbers run 1 (newest) to 15. The time is stored as read.
constexpr ColumnValue kLastSessionValues[] = {
    NextRowId(),      Int32Of(u"type"), TextOf(u"user_id"),          TextOf(u"gid"),
    TextOf(u"mtime"), TextOf(u"msg"),   Constant(kLastSessionTail),
};
constexpr PlainTable kLastSession{
    {u"select * from last_index where type = 0 order by mtime desc limit 15",
     u"insert into last_session(id, type, user_id, gid, mtime, msg, max_count) values(?, ?, ?, ?, ?, ?, ?)"},
    Columns(kLastSessionValues)};

}  // namespace

int ImportLastMsg() { return CopyPlainTable(kLastMsg); }
int ImportLastSession() { return CopyPlainTable(kLastSession); }
