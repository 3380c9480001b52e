/*
 * Converts date-time text, as a SQLite column holds it, to seconds since 1970-01-01 UTC.
 * ReadTimeTextFields picks a pattern by the separators the text contains. ScanFields reads its
 * numbers the way swscanf does into CalendarFields. UtcSecondsFromFields turns those fields into
 * seconds through a days-from-civil count, and UtcFieldsFromSeconds runs the reverse.
 * ParseDateTimeText returns 0 for null or empty text, a year before 1900 or a negative result.
 */
#include "Common/Extend/SQLite3Utils/DateTimeText.h"

#include <climits>

namespace {

// Rounds toward negative infinity: FloorDiv(-7, 2) is -4 where plain division gives -3.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days from 1970-01-01 to the given proleptic Gregorian date (month 1..12).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // Counts years from March, so that the leap day falls at the end of the year. For 2000-03-01:
  // era 5, yearOfEra 0, dayOfYear 0, giving 5 * 146097 - 719468 = 11017 days.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = FloorDiv(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  const int shiftedMonth = month > 2 ? month - 3 : month + 9;
  // (153 * m + 2) / 5 counts the days before shifted month m: for m = 1 (April) it gives 31.
  const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Reads one scanf-style %d; false when no digits follow.
bool ReadDecimal(const char16_t*& p, int& out) {
  const char16_t* q = p;
  while (IsBlank(*q)) ++q;
  bool negative = false;
  if (*q == u'-' || *q == u'+') {
    negative = *q == u'-';
    ++q;
  }
  if (*q < u'0' || *q > u'9') return false;
  std::int64_t value = 0;
  while (*q >= u'0' && *q <= u'9') {
    // Stops adding digits once the value reaches INT_MAX, so it cannot overflow. The remaining
    // digits are still consumed.
    if (value < INT_MAX) value = value * 10 + (*q - u'0');
    ++q;
  }
  if (value > INT_MAX) value = INT_MAX;
  out = static_cast<int>(negative ? -value : value);
  p = q;
  return true;
}

// Reads fields by a pattern of %d items and literal characters, the way
// swscanf does: it stops at the first item or character that does not match.
void ScanFields(const char16_t* text, const char16_t* pattern, int* const* fields) {
  const char16_t* p = text;
  int next = 0;
  for (const char16_t* f = pattern; *f; ++f) {
    if (f[0] == u'%' && f[1] == u'd') {
      // Fields are filled in pattern order. After the first failure the rest keep the values
      // TimeTextFields gave them.
      if (!ReadDecimal(p, *fields[next++])) return;
      ++f;
    } else if (IsBlank(*f)) {
      while (IsBlank(*p)) ++p;
    } else {
      if (*p != *f) return;
      ++p;
    }
  }
}

bool Contains(const char16_t* text, char16_t c) {
  for (; *text; ++text)
    if (*text == c) return true;
  return false;
}

}  // namespace

std::int64_t UtcSecondsFromFields(const CalendarFields& f) {
  // Normalizes the month: year 2020 with month 13 gives monthIndex 12, so year 2021 and month 1.
  // The day is added as an offset, so day 32 rolls into the next month.
  const std::int64_t monthIndex = static_cast<std::int64_t>(f.month) - 1;
  const std::int64_t year = f.year + FloorDiv(monthIndex, 12);
  const int month = static_cast<int>(monthIndex - FloorDiv(monthIndex, 12) * 12) + 1;
  const std::int64_t days = DaysFromCivil(year, month, 1) + f.day - 1;
  return days * 86400 + static_cast<std::int64_t>(f.hour) * 3600 +
         static_cast<std::int64_t>(f.minute) * 60 + f.second;
}

// For example, seconds -1 gives days -1 and secondOfDay 86399, which is 1969-12-31 23:59:59.
CalendarFields UtcFieldsFromSeconds(std::int64_t seconds) {
  const std::int64_t days = FloorDiv(seconds, 86400);
  const std::int64_t secondOfDay = seconds - days * 86400;
  const std::int64_t z = days + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  CalendarFields f;
  f.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  f.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  f.year = static_cast<int>(yearOfEra + era * 400 + (f.month <= 2 ? 1 : 0));
  f.hour = static_cast<int>(secondOfDay / 3600);
  f.minute = static_cast<int>(secondOfDay / 60 % 60);
  f.second = static_cast<int>(secondOfDay % 60);
  return f;
}

TimeTextFields ReadTimeTextFields(const char16_t* text) {
  TimeTextFields t;
  CalendarFields& c = t.calendar;
  int* const dateTime[] = {&c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second, &t.fraction};
  int* const timeOnly[] = {&c.hour, &c.minute, &c.second, &t.fraction};
  // The tests run in order: a text with a space uses the space pattern even if it also has a T. A
  // text with neither a space, a T nor a colon is read as a date only.
  if (Contains(text, u' ')) {
    ScanFields(text, u"%d-%d-%d %d:%d:%d.%d", dateTime);
  } else if (Contains(text, u'T')) {
    ScanFields(text, u"%d-%d-%dT%d:%d:%d.%d", dateTime);
  } else if (Contains(text, u':')) {
    ScanFields(text, u"%d:%d:%d.%d", timeOnly);
  } else {
    ScanFields(text, u"%d-%d-%d", dateTime);
  }
  return t;
}

std::int64_t ParseDateTimeText(const char16_t* text) {
  if (text == nullptr || *text == u'\0') return 0;
  const TimeTextFields t = ReadTimeTextFields(text);
  if (t.calendar.year < 1900) return 0;
  const std::int64_t seconds = UtcSecondsFromFields(t.calendar);
  // A negative result is clamped to 0.
  return seconds < 0 ? 0 : seconds;
}
