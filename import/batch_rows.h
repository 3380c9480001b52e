// A batch's writes seen as whole rows of the table's insert and of the index
// row's insert, so that each can go into its table with one statement. Only
// writes of the plain shape are seen so: for each old row, each statement's
// values followed by its run, one statement after the other, and nothing
// else (no further statement). Any other batch is made write by write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "import/row_feed.h"
#include "import/row_writes.h"

// The rows of one statement in a batch's writes, as the feed shows them.
class StatementRows : public FeedRows {
 public:
  StatementRows(const RowWrites& writes, int places) : writes_(writes), places_(places) {}

  std::size_t count() const override { return rows_; }
  void result(std::size_t row, int column, sqlite3_context* context) const override;

  // Adds the value write at index (id: what a kNextId write binds).
  void addValue(std::size_t index, std::int64_t id) { values_.push_back({index, id}); }
  // Ends a row; false when its values do not fill the statement's places.
  bool endRow();

 private:
  struct Value {
    std::size_t write;
    std::int64_t id;
  };
  const RowWrites& writes_;
  int places_;
  std::vector<Value> values_;
  std::size_t rows_ = 0;
};

class BatchRows {
 public:
  // tablePlaces and indexPlaces: the places of the two inserts; index ids
  // are given from lastIndexId + 1 on, in order.
  BatchRows(const RowWrites& writes, int tablePlaces, int indexPlaces, std::int64_t lastIndexId);

  // Sorts the writes into rows; false when they are not of the plain shape.
  bool split();

  const StatementRows& tableRows() const { return table_; }
  const StatementRows& indexRows() const { return index_; }
  // How many old rows the writes cover.
  std::size_t oldRows() const { return oldRows_; }
  // The index ids the writes give, and the one bound to the last index row
  // (0 when it binds none), once all of them are written.
  std::int64_t lastIndexIdGiven() const { return nextIndexId_; }
  std::int64_t lastIndexRowId() const { return lastIndexRowId_; }
  // The largest id a run of the table's insert names (0 when none does).
  std::int64_t lastTableRowId() const { return lastTableRowId_; }

 private:
  const RowWrites& writes_;
  StatementRows table_;
  StatementRows index_;
  std::int64_t nextIndexId_;
  std::int64_t lastIndexRowId_ = 0;
  std::int64_t lastTableRowId_ = 0;
  std::size_t oldRows_ = 0;
};
