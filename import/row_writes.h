// The writes a handler worked out for the rows of one batch, in row order:
// the values to bind, the statements to run and where each old row ends.
// The reader thread works them out; the worker makes them, so that the
// worker's time goes to the new file alone. Texts the handler made are
// copied in; texts of the old rows are pointed at in the batch that
// carries these writes (it lives until the worker is done with them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class RowWrites {
 public:
  // The statements of a copy: the table's insert, the index row's, then the
  // further ones a handler names (kFirstOther on).
  static constexpr int kTableInsert = 0;
  static constexpr int kIndexInsert = 1;
  static constexpr int kFirstOther = 2;

  enum class Op : unsigned char {
    kInteger,   // bind value
    kNull,      // bind NULL
    kBytes,     // bind bytes (a BLOB)
    kText8,     // bind UTF-8 text
    kText16,    // bind UTF-16 text in the host's byte order
    kNextId,    // bind the statement's next id, numbered when it is made
    kStatement, // the statement of this slot is first used: its SQL is `sql`
    kRun,       // run the statement; value: the id it writes (0: none known yet)
    kRowEnd,    // the old row's writes end here
  };

  struct Write {
    Op op;
    int statement;
    int length = 0;           // bytes
    std::int64_t value = 0;   // integer; for stored bytes: where they start
    const void* held = nullptr;  // bytes held elsewhere (null: in this store)
  };

  // Forgets every write; the memory stays for the next batch.
  void clear();

  void integer(int statement, std::int64_t value) { writes_.push_back({Op::kInteger, statement, 0, value, nullptr}); }
  void null(int statement) { writes_.push_back({Op::kNull, statement}); }
  void nextId(int statement) { writes_.push_back({Op::kNextId, statement}); }
  // Copied in.
  void bytes(int statement, const void* data, int length);
  void text16(int statement, const char16_t* units, std::size_t count);
  // ASCII units as the UTF-8 bytes they are.
  void asciiText(int statement, const char16_t* units, std::size_t count);
  // Pointed at: the bytes stay where they are until these writes are made.
  void heldText(int statement, const void* data, int length, bool utf8) {
    writes_.push_back({utf8 ? Op::kText8 : Op::kText16, statement, length, 0, data});
  }
  // sql must outlive these writes.
  void introduce(int statement, const std::u16string* sql) {
    writes_.push_back({Op::kStatement, statement, 0, 0, sql});
  }
  void run(int statement, std::int64_t writesId) { writes_.push_back({Op::kRun, statement, 0, writesId, nullptr}); }
  void endRow() {
    writes_.push_back({Op::kRowEnd, 0});
    rowStart_ = writes_.size();
  }
  // Takes back the writes of a row that was not worked out to its end.
  void dropUnfinishedRow() { writes_.resize(rowStart_); }

  const std::vector<Write>& writes() const { return writes_; }
  // The bytes of a text or bytes write.
  const void* data(const Write& write) const {
    return write.held != nullptr ? write.held : static_cast<const void*>(store_.data() + write.value);
  }
  const std::u16string& sql(const Write& write) const { return *static_cast<const std::u16string*>(write.held); }

 private:
  // Notes a write of count bytes kept in the store; returns where they go.
  char* stored(Op op, int statement, std::size_t count);

  std::vector<Write> writes_;
  std::size_t rowStart_ = 0;
  // char16_t, so that every copied text starts on a whole unit.
  std::vector<char16_t> store_;
};
