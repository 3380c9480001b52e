#include "platform/TerminalKeys.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalKeysTest, BytesBecomeVirtualKeys) {
  struct Case {
    const char* bytes;
    std::vector<WPARAM> keys;
  };
  const Case cases[] = {
      {"\x1b", {VK_ESCAPE}},
      {"\x1b\x1b", {VK_ESCAPE, VK_ESCAPE}},
      {"\r", {VK_RETURN}},
      {"\n", {VK_RETURN}},
      {"aZ7 ", {'A', 'Z', '7', 0x20}},
      {"\x1b[A", {}},            // arrow up
      {"\x1b[15~x", {'X'}},      // F5, then x
      {"\x1bOP", {}},            // F1
      {"\x1b[", {}},             // a cut-off sequence
      {"\t\x7f\b", {0x09, 0x08, 0x08}},
      {"!\xc3\xa9", {}},         // punctuation and other characters
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeysOf(c.bytes), c.keys) << c.bytes;
}

}  // namespace
