#include "import/convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

TEST(SqlQuote, DoublesEverySingleQuote) {
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"it's", u"it''s"}, {u"''", u"''''"}, {u"", u""}, {u"plain", u"plain"}, {u"'a'b'", u"''a''b''"},
  };
  for (const auto& c : cases) EXPECT_EQ(SqlQuote(c.in), c.out);
}

TEST(StripFaceCodes, DropsCodesAndResolvesEscapes) {
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"hello/smile/world", u"helloworld"},
      {u"a/b", u"a/b"},
      {u"a\\/b", u"a/b"},
      {u"a\\\\b", u"a\\b"},
      {u"/a/b/c", u"b/c"},
      {u"", u""},
      {u"end\\", u"end"},
      {u"/only", u"/only"},
      {u"\u4f60/\u5fae\u7b11/\u597d", u"\u4f60\u597d"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripFaceCodes(c.in), c.out);
}

// The normalisation must show the wall-clock time of the text in every zone;
// this program runs again under New York and Shanghai time.
TEST(TimeText, WorkedExamplesNormalise) {
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"2013-05-01 10:20:30", u"2013-05-01 10:20:30.001"},
      {u"2013-05-01 10:20:30.250", u"2013-05-01 10:20:30.250"},
      {u"2013-05-01T10:20:30", u"2013-05-01 10:20:30.002"},
      {u"2013-05-01T10:20:30.5", u"2013-05-01T10:20:30.5"},
      {u"2013-05-01 10:20:30.000", u"2013-05-01 10:20:30.003"},
      {u"2013-05-01 10:20:30.1000", u"2013-05-01 10:20:30.004"},
      {u"2013-05-01", u"2013-05-01 00:00:00.005"},
      {u"10:20:30", u"2000-01-01 10:20:30.006"},
      {u"abc", u"2000-01-01 00:00:00.007"},
      {u"1899-12-31 23:59:59", u"1970-01-01 00:00:00.008"},
  };
  SetMillisecondCounter(1);
  for (const auto& c : cases) {
    std::u16string text = c.in;
    NormalizeTimeText(text);
    EXPECT_EQ(text, c.out);
  }
}

TEST(TimeText, SummerAndWinterTimesKeepTheirWallClock) {
  SetMillisecondCounter(1);
  std::u16string summer = u"2016-07-01 12:00:00";
  std::u16string winter = u"2016-01-15 23:59:59";
  NormalizeTimeText(summer);
  NormalizeTimeText(winter);
  EXPECT_EQ(summer, u"2016-07-01 12:00:00.001");
  EXPECT_EQ(winter, u"2016-01-15 23:59:59.002");
}

TEST(TimeText, ParseReadsFieldsAsUtc) {
  std::int64_t millis = -1;
  EXPECT_EQ(ParseTimeText(u"2013-05-01 10:20:30.250", &millis), 1367403630);
  EXPECT_EQ(millis, 1367403630250);
  EXPECT_EQ(ParseTimeText(u"2013-05-01T10:20:30"), 1367403630);
  // A text with a blank and a "T" is read with the blank pattern.
  EXPECT_EQ(ParseTimeText(u"2013-05-01 10:20:30T"), 1367403630);
  // Out-of-range fields carry: month 13 is January, day 32 the next month.
  EXPECT_EQ(ParseTimeText(u"2013-13-01"), ParseTimeText(u"2014-01-01"));
  EXPECT_EQ(ParseTimeText(u"2013-01-32"), ParseTimeText(u"2013-02-01"));
  // The number after the point is a plain integer: .5 is 5 ms.
  ParseTimeText(u"2013-05-01 10:20:30.5", &millis);
  EXPECT_EQ(millis, 1367403630005);
  EXPECT_EQ(ParseTimeText(u"1969-12-31 23:59:59"), 0);
}

TEST(TimeText, EmptyTextIsLeftAloneAndTakesNoCounterValue) {
  SetMillisecondCounter(5);
  std::int64_t millis = 77;
  EXPECT_EQ(ParseTimeText(u"", &millis), 0);
  EXPECT_EQ(millis, 77);
  std::u16string empty;
  NormalizeTimeText(empty);
  EXPECT_EQ(empty, u"");
  EXPECT_EQ(MillisecondCounter(), 5);
}

TEST(TimeText, FormatChoosesTheUnitBySize) {
  SetMillisecondCounter(1);
  EXPECT_EQ(FormatTimeText(1367403630250), u"2013-05-01 10:20:30.250");
  EXPECT_EQ(FormatTimeText(1367403630000), u"2013-05-01 10:20:30");
  EXPECT_EQ(MillisecondCounter(), 1);  // a millisecond value takes no counter value
  EXPECT_EQ(FormatTimeText(16756732799), u"2500-12-31 15:59:59.001");
  EXPECT_EQ(FormatTimeText(16756732800), u"1970-07-13 22:38:52.800");
  EXPECT_EQ(FormatTimeText(0), u"1970-01-01 00:00:00.002");
  EXPECT_EQ(FormatTimeText(-5), u"1970-01-01 00:00:00.003");
}

// Widths as "%04d" and "%02d" give them: at least so many digits, never cut.
TEST(TimeText, FormatPadsFieldsAndWritesLongYearsWhole) {
  SetMillisecondCounter(1);
  const struct {
    std::int64_t value;
    std::u16string text;
  } cases[] = {
      {253402300800000, u"10000-01-01 00:00:00"},      // the first millisecond of year 10000
      {253402300800005, u"10000-01-01 00:00:00.005"},  // one digit of milliseconds
      {253402300799999, u"9999-12-31 23:59:59.999"},
      {1009843201070, u"2002-01-01 00:00:01.070"},
      {1, u"1970-01-01 00:00:01.001"},  // a count of seconds takes the counter's value
      {INT64_MAX, u"292278994-08-17 07:12:55.807"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTimeText(c.value), c.text) << c.value;
}

TEST(TimeText, CounterRunsFrom999BackTo1) {
  SetMillisecondCounter(998);
  const std::u16string expected[] = {u".998", u".999", u".001", u".002"};
  for (const auto& suffix : expected) {
    std::u16string text = u"2013-05-01 10:20:30";
    NormalizeTimeText(text);
    EXPECT_EQ(text.substr(text.size() - 4), suffix);
  }
}
