// Byte strings for the tests of the CNG primitives: written as hex or text,
// repeated or counted, and shown as hex.
#pragma once

#include <string>
#include <vector>

namespace cng_test {

using Bytes = std::vector<unsigned char>;

inline Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

inline std::string ToHex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes Repeat(unsigned char byte, size_t count) { return Bytes(count, byte); }

inline Bytes Counting(unsigned char from, unsigned char to) {
  Bytes bytes;
  for (int value = from; value <= to; ++value) bytes.push_back(static_cast<unsigned char>(value));
  return bytes;
}

inline int Size(const Bytes& bytes) { return static_cast<int>(bytes.size()); }

}  // namespace cng_test
