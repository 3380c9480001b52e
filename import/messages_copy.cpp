/*
 * Copies one message table through CopyTable, one old row per CopyRow call. For each row, the
 * shared MessageRow is reset and the classify step decides kind, parties and indexing. The listed
 * time columns are then normalised into row.times, a new id is taken when the spec asks for one,
 * each Value is bound in the table's order, and the insert runs. Only a row the target accepted
 * gets a msg_index row. Text values are produced into row.worked scratch strings, whose pointers
 * last only until that slot is written again, and the index text is worked out at most once per
 * row.
 */
#include "import/messages_copy.h"

#include <string_view>

#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "import/convert.h"
#include "import/msgindex.h"

namespace messages {

namespace {

// The normalised text of a time column that the table lists.
const std::u16string& TimeOf(const MessageTable& table, const MessageRow& row,
                             const char16_t* column) {
  // Slot i of row.times holds the i-th listed column, as CopyRow fills it; the chat table lists
  // only mtime, so mtime is slot 0. An unlisted column throws.
  std::size_t slot = 0;
  for (const char16_t* listed : table.timeColumns) {
    if (std::u16string_view(listed) == column) return row.times[slot];
    ++slot;
  }
  ThrowDBError(CPPSQLITE_ERROR, u"Time column not listed for normalising");
}

// A text value of the row.
const char16_t* TextOf(const MessageTable& table, MessageRow& row, const Value& value, std::u16string& scratch) {
  switch (value.from) {
    case From::kRowIdText:
      // The decimal is written into the caller's scratch text; the pointer stays good until that
      // scratch is written again.
      DecimalTextInto(row.id, scratch);
      return scratch.c_str();
    case From::kText:
      return row.old().textPtr(value.column);
    case From::kDecimal:
      DecimalTextInto(row.old().int64(value.column), scratch);
      return scratch.c_str();
    case From::kTime:
      return TimeOf(table, row, value.column).c_str();
    case From::kIndexText:
      return IndexTextFor(row).c_str();
    case From::kPeer:
      return row.peer.c_str();
    case From::kSender:
      return row.sender.c_str();
    case From::kRecipient:
      return row.recipient.c_str();
    case From::kEmpty:
      return u"";
    case From::kRowId:
    case From::kKind:
    case From::kInt:
      // Integer sources have no text form and fall through to the throw.
      break;
  }
  ThrowDBError(CPPSQLITE_ERROR, u"Integer value asked for as text");
}

// Whether the index text is the message exactly as read: then it may travel
// as SQLite holds it.
bool IndexTextIsMessage(MessageRow& row) {
  // When face is not 1 nothing is stripped, so the message column can be bound as read instead of
  // copied into indexText. Once the text is cached, or the row is not indexed, the cached text is
  // used.
  return row.indexed && !row.indexTextReady && row.old().int32(u"face") != 1;
}

void Bind(RowInsert& insert, const MessageTable& table, MessageRow& row, const Value& value) {
  switch (value.from) {
    case From::kRowId:
      insert.int64(row.id);
      break;
    case From::kKind:
      insert.int32(row.kind);
      break;
    case From::kInt:
      insert.int32(row.old().int32(value.column));
      break;
    case From::kText:
      insert.textOf(row.old(), value.column);
      break;
    case From::kIndexText:
      // Without face codes to strip the index text is the message as read.
      if (IndexTextIsMessage(row)) {
        insert.textOf(row.old(), u"msg");
      } else {
        insert.text(IndexTextFor(row));
      }
      break;
    default:
      // Taken at once: the scratch text serves the next value too.
      insert.text(TextOf(table, row, value, row.worked[0]));
      break;
  }
}

void WriteIndexRow(TableCopy& copy, const MessageTable& table, MessageRow& row) {
  const IndexLayout& layout = *table.index;
  // Each value its own scratch text: the index row holds all of them at once.
  const char16_t* msgUid = TextOf(table, row, layout.msgUid, row.worked[0]);
  const char16_t* groupId = TextOf(table, row, layout.groupId, row.worked[1]);
  const char16_t* uFrom = TextOf(table, row, layout.uFrom, row.worked[2]);
  const char16_t* uTos = TextOf(table, row, layout.uTos, row.worked[3]);
  // Every index row takes mtime, so a table with an index layout must list mtime among its time
  // columns or TimeOf throws.
  const std::u16string& mtime = TimeOf(table, row, u"mtime");
  IndexRow index{row.id, msgUid, groupId, layout.groupType, layout.type, uFrom, uTos, mtime.c_str(), nullptr};
  if (layout.titleColumn != nullptr) {
    std::u16string& joined = row.worked[5];
    const char16_t* text = TextOf(table, row, layout.text, row.worked[4]);
    // The title "Hi", the text "body" and an empty trailer give "Hi | body".
    joined.assign(row.old().textPtr(layout.titleColumn)).append(u" | ").append(text).append(layout.trailer);
    index.msg = joined.c_str();
  } else if ((layout.text.from == From::kIndexText && IndexTextIsMessage(row)) || layout.text.from == From::kText) {
    // The index row then points at the old row's column rather than at a worked text.
    index.msgColumn = layout.text.from == From::kText ? layout.text.column : u"msg";
    index.msgRow = &row.old();
  } else {
    index.msg = TextOf(table, row, layout.text, row.worked[4]);
  }
  copy.writeIndex(index);
}

void CopyRow(TableCopy& copy, const MessageTable& table, MessageRow& row) {
  // Reset comes before classify, so classify starts from empty parties, kind 0 and indexed set.
  row.startRow(copy.row());
  if (table.classify != nullptr) table.classify(row);

  std::size_t slot = 0;
  // Normalisation follows the listed order, because each time without milliseconds takes the next
  // value of the shared counter.
  for (const char16_t* column : table.timeColumns) {
    row.times[slot].assign(row.old().textPtr(column));
    NormalizeTimeText(row.times[slot]);
    ++slot;
  }
  // Without rowIdsAfter the id stays 0, as startRow left it.
  if (table.copy.rowIdsAfter != nullptr) row.id = copy.nextRowId();

  RowInsert& insert = copy.insert();
  for (const Value& value : table.values) Bind(insert, table, row, value);
  // A row the target refuses is skipped, and so is its index row.
  if (!insert.run()) return;

  if (table.index != nullptr && row.indexed) WriteIndexRow(copy, table, row);
}

}  // namespace

int CopyMessages(const MessageTable& table) {
  // A row keeps room for this many normalised times only.
  if (table.timeColumns.count > kMaxTimeColumns) return -1;
  // One MessageRow serves every row of the copy, so its texts keep their memory between rows.
  MessageRow row;
  return CopyTable(table.copy, [&table, &row](TableCopy& copy) { CopyRow(copy, table, row); });
}

void MessageRow::startRow(SourceRow& row) {
  source = &row;
  id = 0;
  kind = 0;
  // Defaulting to indexed makes a table without a classify step index every row. times and worked
  // are not cleared; each is written before it is read for a row.
  indexed = true;
  indexText.clear();
  indexTextReady = false;
  peer.clear();
  sender.clear();
  recipient.clear();
}

const std::u16string& IndexTextFor(MessageRow& row) {
  // Computed once per row; a row that is not indexed gets the empty text and is still marked
  // ready.
  if (!row.indexTextReady) {
    if (row.indexed) row.indexText = IndexTextOf(row.old());
    row.indexTextReady = true;
  }
  return row.indexText;
}

std::u16string IndexTextOf(SourceRow& row) {
  const int face = row.int32(u"face");
  std::u16string text = row.text(u"msg");
  return face == 1 ? StripFaceCodes(text) : text;
}

const KindRule* FindKindRule(List<KindRule> rules, int code) {
  // The first rule with a matching code wins.
  for (const KindRule& rule : rules)
    if (rule.code == code) return &rule;
  return nullptr;
}

}  // namespace messages
