/*
 * Copies bound values into the batch's char16_t store and notes each write with its offset there,
 * so the store may grow and move while earlier writes stay valid.
 */
#include "import/row_writes.h"

#include <cstring>

void RowWrites::clear() {
  writes_.clear();
  rowStart_ = 0;
  store_.clear();
}

// Count bytes take (count + 1) / 2 units, so 5 bytes take 3. The offset is in units, as data()
// adds it to the char16_t pointer.
char* RowWrites::stored(Op op, int statement, std::size_t count) {
  const std::size_t at = store_.size();
  store_.resize(at + (count + 1) / 2);
  writes_.push_back({op, statement, static_cast<int>(count), static_cast<std::int64_t>(at), nullptr});
  return reinterpret_cast<char*>(store_.data() + at);
}

void RowWrites::bytes(int statement, const void* data, int length) {
  const auto count = static_cast<std::size_t>(length > 0 ? length : 0);
  char* into = stored(Op::kBytes, statement, count);
  if (count > 0) std::memcpy(into, data, count);
}

void RowWrites::text16(int statement, const char16_t* units, std::size_t count) {
  char* into = stored(Op::kText16, statement, count * sizeof(char16_t));
  if (count > 0) std::memcpy(into, units, count * sizeof(char16_t));
}

void RowWrites::asciiText(int statement, const char16_t* units, std::size_t count) {
  char* into = stored(Op::kText8, statement, count);
  for (std::size_t i = 0; i < count; ++i) into[i] = static_cast<char>(units[i]);
}
