// Conversions between UTF-8 and the layer's UTF-16 texts.
#include <string>

#include <gtest/gtest.h>

#include "Common/Extend/SQLite3Utils/Utf16.h"

namespace {

TEST(Utf16, ConvertsBothWays) {
  const std::string utf8 = "a'\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80";
  const std::u16string utf16 = u"a'\u00e9\u65e5\U0001F600";
  EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
  EXPECT_EQ(Utf8ToUtf16("\xf4\x8f\xbf\xbf"), u"\U0010FFFF");
  EXPECT_EQ(AsciiToUtf16("-2147483648"), u"-2147483648");
}

TEST(Utf16, InvalidSequencesBecomeReplacementCharacters) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } kCases[] = {
      {"\xff", u"\uFFFD"},
      {"a\x80z", u"a\uFFFDz"},
      {"\xc0\x80", u"\uFFFD\uFFFD"},         // overlong zero
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate encoded as UTF-8
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const auto& c : kCases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xef\xbf\xbd");  // a lone surrogate
}

}  // namespace
