// Calendar arithmetic shared by the database layer and the import's time texts.
#pragma once

#include <cstdint>

// Broken-down calendar fields, read as UTC. Fields outside their range are
// carried the way mktime carries them (month 13 is January of the next year).
struct CalendarFields {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Seconds since 1970-01-01 00:00:00 UTC of the fields; negative before it.
std::int64_t UtcSecondsFromFields(const CalendarFields& fields);

// The UTC calendar fields of a count of seconds since the epoch.
CalendarFields UtcFieldsFromSeconds(std::int64_t seconds);

// Seconds of a date/time text read as UTC ("2014-03-05 08:09:10.250",
// "2014-03-05T08:09:10", "08:09:10", "2014-03-05"); 0 for empty text, a year
// below 1900 or a time before the epoch.
std::int64_t ParseDateTimeText(const char16_t* text);

// The fields of a time text in one of the four forms above, starting from
// 2000-01-01 00:00:00.0; what cannot be read keeps its starting value.
struct TimeTextFields {
  CalendarFields calendar;
  int fraction = 0;  // the number after the seconds' point, read as an integer
};
TimeTextFields ReadTimeTextFields(const char16_t* text);
