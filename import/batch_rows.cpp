#include "import/batch_rows.h"

void StatementRows::result(std::size_t row, int column, sqlite3_context* context) const {
  if (column < 0 || column >= places_) {
    sqlite3_result_null(context);
    return;
  }
  const Value& value = values_[row * static_cast<std::size_t>(places_) + static_cast<std::size_t>(column)];
  const RowWrites::Write& write = writes_.writes()[value.write];
  // Each kind as InsertStatement binds it, so the new table stores the same.
  switch (write.op) {
    case RowWrites::Op::kInteger:
      sqlite3_result_int64(context, write.value);
      break;
    case RowWrites::Op::kNextId:
      sqlite3_result_int64(context, value.id);
      break;
    case RowWrites::Op::kBytes: {
      // Empty bytes stay an empty value, not NULL.
      static const unsigned char kNoBytes[1] = {0};
      const void* data = writes_.data(write);
      sqlite3_result_blob(context, data != nullptr ? data : kNoBytes, write.length, SQLITE_STATIC);
      break;
    }
    case RowWrites::Op::kText8:
    case RowWrites::Op::kText16: {
      // An empty text stays an empty text, not NULL.
      const void* data = writes_.data(write);
      const int length = data != nullptr ? write.length : 0;
      if (data == nullptr) data = "";
      if (write.op == RowWrites::Op::kText8)
        sqlite3_result_text(context, static_cast<const char*>(data), length, SQLITE_STATIC);
      else
        sqlite3_result_text16(context, data, length, SQLITE_STATIC);
      break;
    }
    default:
      sqlite3_result_null(context);
      break;
  }
}

bool StatementRows::endRow() {
  if (values_.size() != (rows_ + 1) * static_cast<std::size_t>(places_)) return false;
  ++rows_;
  return true;
}

BatchRows::BatchRows(const RowWrites& writes, int tablePlaces, int indexPlaces, std::int64_t lastIndexId)
    : writes_(writes), table_(writes, tablePlaces), index_(writes, indexPlaces), nextIndexId_(lastIndexId) {}

bool BatchRows::split() {
  using Op = RowWrites::Op;
  const std::vector<RowWrites::Write>& list = writes_.writes();
  // The statement whose row is being given (-1: none), and the index id its
  // values bind last (the row's own, as the run that follows would note it).
  int open = -1;
  std::int64_t boundIndexId = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const RowWrites::Write& write = list[i];
    if (write.op == Op::kRowEnd) {
      if (open != -1) return false;
      ++oldRows_;
      continue;
    }
    if (write.statement != RowWrites::kTableInsert && write.statement != RowWrites::kIndexInsert) return false;
    StatementRows& rows = write.statement == RowWrites::kTableInsert ? table_ : index_;
    switch (write.op) {
      case Op::kRun:
        if (open != -1 && open != write.statement) return false;
        if (!rows.endRow()) return false;
        if (write.statement == RowWrites::kTableInsert) {
          if (write.value != 0) lastTableRowId_ = write.value;
        } else {
          lastIndexRowId_ = boundIndexId;
        }
        boundIndexId = 0;
        open = -1;
        break;
      case Op::kStatement:
        return false;
      default:
        if (open != -1 && open != write.statement) return false;
        open = write.statement;
        if (write.op == Op::kNextId) {
          // Only index rows are numbered as they are written.
          if (write.statement != RowWrites::kIndexInsert) return false;
          boundIndexId = ++nextIndexId_;
        }
        rows.addValue(i, write.op == Op::kNextId ? boundIndexId : 0);
        break;
    }
  }
  return open == -1;
}
