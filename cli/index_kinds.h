// Which msg_index rows belong to which table: the kind codes each message and
// notice copy gives its index rows, and which of its rows get one.
#pragma once

#include <vector>

struct IndexedTable {
  const char* table;
  std::vector<int> indexTypes;  // msg_index.type of the table's index rows
  // The values of the table's own type column whose rows get an index row;
  // empty: every row gets one.
  std::vector<int> indexedKinds;
};

// Every table whose copy writes index rows, in run order.
const std::vector<IndexedTable>& IndexedTables();
