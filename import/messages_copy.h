// The message tables share one copy procedure. Each table states as data
// where every value of its new row comes from, which time columns are
// normalised (and in which order), and what its msg_index row holds; a table
// with a kind mapping or with parties to decide adds a small classify step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "import/source_row.h"
#include "import/table_copy.h"

namespace messages {

// Where one value of a new row (or of an index row) comes from.
enum class From {
  kRowId,      // the row's new id (integer)
  kRowIdText,  // the decimal text of the row's new id
  kKind,       // the kind code decided by the classify step (integer)
  kInt,        // a 32-bit integer column
  kText,       // a text column, as read
  kDecimal,    // the decimal text of a 64-bit integer column
  kTime,       // a time column, normalised
  kIndexText,  // the message text, face codes stripped when face is 1
  kPeer,       // the other party of a one-to-one chat
  kSender,     // the sender of a one-to-one chat, as the direction decides
  kRecipient,  // the recipient of a one-to-one chat
  kEmpty,      // the empty text
};

struct Value {
  From from;
  const char16_t* column = nullptr;  // the old column, for the column kinds
};

// A fixed list of items, kept as data in a static table.
template <typename T>
struct List {
  const T* items = nullptr;
  std::size_t count = 0;
  const T* begin() const { return items; }
  const T* end() const { return items + count; }
};

template <typename T, std::size_t N>
constexpr List<T> ListOf(const T (&items)[N]) {
  return {items, N};
}

// The msg_index row of a copied message.
struct IndexLayout {
  int type;
  const char16_t* groupType;
  Value msgUid;
  Value groupId;
  Value uFrom;
  Value uTos;
  Value text;  // the text to search in
  // When set, the searched text is "<title> | <text><trailer>".
  const char16_t* titleColumn = nullptr;
  const char16_t* trailer = u"";
};

constexpr std::size_t kMaxTimeColumns = 3;

// One old row of a message table and what the copy works out for it. One
// object serves a whole copy, row after row, so that its texts keep their memory.
struct MessageRow {
  // Forgets what the last row decided and reads the given old row next.
  void startRow(SourceRow& row);
  // The old row being copied (set by startRow).
  SourceRow& old() { return *source; }

  SourceRow* source = nullptr;
  std::int64_t id = 0;
  int kind = 0;
  // Whether the row gets an index text and an index row.
  bool indexed = true;
  std::u16string times[kMaxTimeColumns];
  // Worked out when first asked for (IndexTextFor).
  std::u16string indexText;
  bool indexTextReady = false;
  // One-to-one chat only.
  std::u16string peer;
  std::u16string sender;
  std::u16string recipient;
  // Texts worked out for a value (decimal numbers, the joined index text),
  // one per value of the index row that may need one.
  std::u16string worked[6];
};

struct MessageTable {
  TableCopySpec copy;
  // Normalised in this order, before any value is bound: each one without
  // milliseconds takes the next value of the millisecond counter.
  List<const char16_t*> timeColumns;
  // The new row, in the target table's column order.
  List<Value> values;
  // The index row; null for a table that writes none.
  const IndexLayout* index = nullptr;
  // Decides kind, parties and whether the row is indexed, before the times
  // are read; null: every row is indexed.
  void (*classify)(MessageRow&) = nullptr;
};

// Copies one message table; 0 when committed, -1 otherwise.
int CopyMessages(const MessageTable& table);

// The message text for the index: face codes stripped when face is 1.
std::u16string IndexTextOf(SourceRow& row);
// The row's index text: IndexTextOf for an indexed row, else empty.
const std::u16string& IndexTextFor(MessageRow& row);

// The kind a code maps to, and whether the code marks a received message.
struct KindRule {
  int code;
  int kind;
  bool received;
};

// The rule for code, or null when the list has none.
const KindRule* FindKindRule(List<KindRule> rules, int code);

}  // namespace messages
