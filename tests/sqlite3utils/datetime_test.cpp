// Date/time texts read as UTC calendar time, the shared calendar helpers, and
// the recordset's getDateTime. These run again under other time zones: no
// result may depend on the zone.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Common/Extend/SQLite3Utils/DateTimeText.h"
#include "layer_test_support.h"

namespace {

struct TextCase {
  const char16_t* text;
  std::int64_t seconds;
};

const TextCase kTexts[] = {
    {u"2014-03-05 08:09:10.250", 1394006950},
    {u"2014-03-05T08:09:10", 1394006950},
    {u"2014-03-05 08:09:10", 1394006950},
    {u"08:09:10", 946714150},         // a time alone is read on 2000-01-01
    {u"2014-03-05", 1393977600},      // a date alone is its midnight
    {u"2014-03-05 08:09", 1394006940},  // missing seconds stay 0
    {u"2014-13-05", 1420416000},      // month 13 is January 2015
    {u"2014-01-32", 1391212800},      // day 32 is February 1st
    {u"2016-02-30", 1456790400},      // leap year: March 1st
    {u"2014-00-10", 1386633600},      // month 0 is December 2013
    {u"2014-03-05 25:00:00", 1394067600},
    {u"2014-03-09 02:30:00", 1394332200},  // no such local time in New York
    {u"2014-07-01 12:00:00", 1404216000},  // summer time in New York
    {u"2038-01-19 03:14:08", 2147483648LL},
    {u"1970-01-01 00:00:01", 1},
    {u"abc", 946684800},  // nothing readable: 2000-01-01 stands
    {u"1970-01-01 00:00:00", 0},
    {u"1969-12-31 23:59:59", 0},  // before the epoch
    {u"1900-01-01", 0},
    {u"1899-12-31", 0},  // year below 1900
    {u"1899-1000-01", 0},  // the year as written counts, before the months carry
    {u"", 0},
};

TEST(DateTimeText, ReadsFieldsAsUtcCalendarTime) {
  for (const TextCase& c : kTexts)
    EXPECT_EQ(ParseDateTimeText(c.text), c.seconds) << Utf16ToUtf8(c.text);
  EXPECT_EQ(ParseDateTimeText(nullptr), 0);
}

TEST(DateTimeText, KeepsTheFraction) {
  const TimeTextFields fields = ReadTimeTextFields(u"2014-03-05 08:09:10.250");
  EXPECT_EQ(fields.calendar.year, 2014);
  EXPECT_EQ(fields.calendar.second, 10);
  EXPECT_EQ(fields.fraction, 250);
  EXPECT_EQ(ReadTimeTextFields(u"08:09:10.7").fraction, 7);
  EXPECT_EQ(ReadTimeTextFields(u"2014-03-05").fraction, 0);
}

TEST(DateTimeText, CalendarFieldsRoundTrip) {
  const struct {
    std::int64_t seconds;
    CalendarFields fields;
  } kCases[] = {
      {0, {1970, 1, 1, 0, 0, 0}},
      {-1, {1969, 12, 31, 23, 59, 59}},
      {951782400, {2000, 2, 29, 0, 0, 0}},
      {1394006950, {2014, 3, 5, 8, 9, 10}},
      {4107542399LL, {2100, 2, 28, 23, 59, 59}},
  };
  for (const auto& c : kCases) {
    const CalendarFields f = UtcFieldsFromSeconds(c.seconds);
    EXPECT_EQ(std::vector<int>({f.year, f.month, f.day, f.hour, f.minute, f.second}),
              std::vector<int>({c.fields.year, c.fields.month, c.fields.day, c.fields.hour,
                                c.fields.minute, c.fields.second}))
        << c.seconds;
    EXPECT_EQ(UtcSecondsFromFields(c.fields), c.seconds);
  }
  // Every day from 1899 to 2101, at a time that is not midnight.
  for (std::int64_t s = -2240524800LL; s < 4133894400LL; s += 86400 + 3) {
    ASSERT_EQ(UtcSecondsFromFields(UtcFieldsFromSeconds(s)), s);
  }
}

class DateTimeColumn : public ConnectionTest {};

TEST_F(DateTimeColumn, ReadsTextsAndGivesTheDefaultForNull) {
  exec("create table t(id integer, stamp text)");
  exec("insert into t values(1, '2014-03-05 08:09:10.250')");
  exec("insert into t values(2, '08:09:10')");
  exec("insert into t values(3, null)");
  Ref<IDBRecordset> recordset = query("select stamp from t order by id");
  EXPECT_EQ(recordset->getDateTime(u"stamp", -1), 1394006950);
  recordset->moveNext();
  EXPECT_EQ(recordset->getDateTime(0, -1), 946714150);
  recordset->moveNext();
  EXPECT_EQ(recordset->getDateTime(u"stamp", 5000000000LL), 5000000000LL);
  EXPECT_EQ(recordset->getDateTime(0, -7), -7);
}

}  // namespace
