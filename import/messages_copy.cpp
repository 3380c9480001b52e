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
  std::size_t slot = 0;
  for (const char16_t* listed : table.timeColumns) {
    if (std::u16string_view(listed) == column) return row.times[slot];
    ++slot;
  }
  ThrowDBError(CPPSQLITE_ERROR, u"Time column not listed for normalising");
}

// A text value of the row.
std::u16string TextOf(const MessageTable& table, MessageRow& row, const Value& value) {
  switch (value.from) {
    case From::kRowIdText:
      return DecimalText(row.id);
    case From::kText:
      return row.old.text(value.column);
    case From::kDecimal:
      return row.old.decimal(value.column);
    case From::kTime:
      return TimeOf(table, row, value.column);
    case From::kIndexText:
      return IndexTextFor(row);
    case From::kPeer:
      return row.peer;
    case From::kSender:
      return row.sender;
    case From::kRecipient:
      return row.recipient;
    case From::kEmpty:
      return std::u16string();
    case From::kRowId:
    case From::kKind:
    case From::kInt:
      break;
  }
  ThrowDBError(CPPSQLITE_ERROR, u"Integer value asked for as text");
}

void Bind(InsertStatement& insert, const MessageTable& table, MessageRow& row, const Value& value) {
  switch (value.from) {
    case From::kRowId:
      insert.int64(row.id);
      break;
    case From::kKind:
      insert.int32(row.kind);
      break;
    case From::kInt:
      insert.int32(row.old.int32(value.column));
      break;
    case From::kText:
      insert.textOf(row.old, value.column);
      break;
    case From::kIndexText:
      // Without face codes to strip the index text is the message as read.
      if (row.indexed && !row.indexTextReady && row.old.int32(u"face") != 1) {
        insert.textOf(row.old, u"msg");
      } else {
        insert.text(IndexTextFor(row));
      }
      break;
    default:
      insert.text(TextOf(table, row, value));
      break;
  }
}

void WriteIndexRow(TableCopy& copy, const MessageTable& table, MessageRow& row) {
  const IndexLayout& layout = *table.index;
  const std::u16string msgUid = TextOf(table, row, layout.msgUid);
  const std::u16string groupId = TextOf(table, row, layout.groupId);
  const std::u16string uFrom = TextOf(table, row, layout.uFrom);
  const std::u16string uTos = TextOf(table, row, layout.uTos);
  std::u16string text = TextOf(table, row, layout.text);
  if (layout.titleColumn != nullptr)
    text = row.old.text(layout.titleColumn) + u" | " + text + layout.trailer;
  const std::u16string& mtime = TimeOf(table, row, u"mtime");
  copy.writeIndex(IndexRow{row.id, msgUid.c_str(), groupId.c_str(), layout.groupType, layout.type,
                           uFrom.c_str(), uTos.c_str(), mtime.c_str(), text.c_str()});
}

void CopyRow(TableCopy& copy, const MessageTable& table) {
  MessageRow row(copy.row());
  if (table.classify != nullptr) table.classify(row);

  std::size_t slot = 0;
  for (const char16_t* column : table.timeColumns) {
    row.times[slot] = row.old.text(column);
    NormalizeTimeText(row.times[slot]);
    ++slot;
  }
  if (table.copy.rowIdsAfter != nullptr) row.id = copy.nextRowId();

  InsertStatement& insert = copy.insert();
  for (const Value& value : table.values) Bind(insert, table, row, value);
  // A row the target refuses is skipped, and so is its index row.
  if (!insert.run()) return;

  if (table.index != nullptr && row.indexed) WriteIndexRow(copy, table, row);
}

}  // namespace

int CopyMessages(const MessageTable& table) {
  // A row keeps room for this many normalised times only.
  if (table.timeColumns.count > kMaxTimeColumns) return -1;
  return CopyTable(table.copy, [&table](TableCopy& copy) { CopyRow(copy, table); });
}

const std::u16string& IndexTextFor(MessageRow& row) {
  if (!row.indexTextReady) {
    if (row.indexed) row.indexText = IndexTextOf(row.old);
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
  for (const KindRule& rule : rules)
    if (rule.code == code) return &rule;
  return nullptr;
}

}  // namespace messages
