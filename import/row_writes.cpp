#include "import/row_writes.h"

#include <cstring>

void RowWrites::clear() {
  writes_.clear();
  rowStart_ = 0;
  store_.clear();
}

void RowWrites::copy(Op op, int statement, const void* data, int length) {
  const std::size_t at = store_.size();
  const auto count = static_cast<std::size_t>(length > 0 ? length : 0);
  store_.resize(at + (count + 1) / 2);
  if (count > 0) std::memcpy(store_.data() + at, data, count);
  writes_.push_back({op, statement, static_cast<int>(count), static_cast<std::int64_t>(at), nullptr});
}

void RowWrites::bytes(int statement, const void* data, int length) { copy(Op::kBytes, statement, data, length); }

void RowWrites::text16(int statement, const char16_t* units, std::size_t count) {
  copy(Op::kText16, statement, units, static_cast<int>(count * sizeof(char16_t)));
}

void RowWrites::asciiText(int statement, const char16_t* units, std::size_t count) {
  const std::size_t at = store_.size();
  store_.resize(at + (count + 1) / 2);
  auto* bytes = reinterpret_cast<char*>(store_.data() + at);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(units[i]);
  writes_.push_back({Op::kText8, statement, static_cast<int>(count), static_cast<std::int64_t>(at), nullptr});
}
