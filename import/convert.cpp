#include "import/convert.h"

#include "Common/Extend/SQLite3Utils/DateTimeText.h"

namespace {

// Values above this are milliseconds (2500-12-31 16:00:00 UTC in seconds).
constexpr std::int64_t kLargestSecondsValue = 16756732799LL;

// 3000-12-31 23:59:59 UTC: the last moment the 64-bit calendar conversion
// of the C run-time library converts; later dates fail as it fails.
constexpr std::int64_t kLatestCalendarSeconds = 32535215999LL;

// Room for the longest time text: a year of up to ten digits and 19 more
// characters (the largest millisecond count's year has nine).
constexpr std::size_t kTimeTextRoom = 32;

// The next millisecond part for a time text without one: 1..999, never 0.
std::uint16_t millisecondCounter = 1;

std::uint16_t TakeMillisecondCounter() {
  const std::uint16_t value = millisecondCounter;
  millisecondCounter = static_cast<std::uint16_t>(value + 1 > 999 ? 1 : value + 1);
  return value;
}

}  // namespace

std::uint16_t MillisecondCounter() { return millisecondCounter; }

void SetMillisecondCounter(std::uint16_t value) { millisecondCounter = value; }

std::u16string SqlQuote(const std::u16string& text) {
  std::u16string quoted;
  quoted.reserve(text.size());
  for (const char16_t c : text) {
    quoted += c;
    if (c == u'\'') quoted += u'\'';
  }
  return quoted;
}

std::u16string StripFaceCodes(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'\\') {
      if (i + 1 < text.size()) out += text[i + 1];
      i += 2;
    } else if (c == u'/') {
      const std::size_t close = text.find(u'/', i + 1);
      if (close == std::u16string::npos) {
        out += c;
        ++i;
      } else {
        i = close + 1;
      }
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::int64_t ParseTimeText(const std::u16string& text, std::int64_t* milliseconds) {
  if (text.empty()) return 0;
  const TimeTextFields fields = ReadTimeTextFields(text.c_str());
  std::int64_t seconds = 0;
  if (fields.calendar.year >= 1900) {
    seconds = UtcSecondsFromFields(fields.calendar);
    // Beyond the calendar conversion's range the conversion fails, as before
    // the epoch; a larger count would also overflow as milliseconds.
    if (seconds < 0 || seconds > kLatestCalendarSeconds) seconds = 0;
  }
  if (milliseconds != nullptr) *milliseconds = seconds * 1000 + fields.fraction;
  return seconds;
}

char16_t* WriteDecimalDigits(char16_t* out, std::uint64_t value, int width) {
  char16_t digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count < width) digits[count++] = u'0';
  while (count > 0) *out++ = digits[--count];
  return out;
}

namespace {

char16_t* WriteField(char16_t* out, char16_t separator, int value, int width) {
  *out++ = separator;
  return WriteDecimalDigits(out, static_cast<std::uint64_t>(value), width);
}

// The time text of FormatTimeText in buffer; returns its length. Every field
// is at least 0: times before the epoch are written as the epoch.
std::size_t WriteTimeText(std::int64_t value, char16_t (&buffer)[kTimeTextRoom]) {
  std::int64_t seconds = value;
  int millis = 0;
  if (value > kLargestSecondsValue) {
    seconds = value / 1000;
    millis = static_cast<int>(value - seconds * 1000);
  } else {
    millis = TakeMillisecondCounter();
  }
  // Before the epoch there is no calendar time to show: write the epoch.
  const CalendarFields f = UtcFieldsFromSeconds(seconds < 0 ? 0 : seconds);
  char16_t* out = WriteDecimalDigits(buffer, static_cast<std::uint64_t>(f.year), 4);
  out = WriteField(out, u'-', f.month, 2);
  out = WriteField(out, u'-', f.day, 2);
  out = WriteField(out, u' ', f.hour, 2);
  out = WriteField(out, u':', f.minute, 2);
  out = WriteField(out, u':', f.second, 2);
  if (millis != 0) out = WriteField(out, u'.', millis, 3);
  return static_cast<std::size_t>(out - buffer);
}

}  // namespace

std::u16string FormatTimeText(std::int64_t value) {
  char16_t buffer[kTimeTextRoom];
  return std::u16string(buffer, WriteTimeText(value, buffer));
}

void NormalizeTimeText(std::u16string& text) {
  if (text.empty()) return;
  std::int64_t total = 0;
  const std::int64_t seconds = ParseTimeText(text, &total);
  if (total % 1000 != 0) return;
  // Written over the text in place: its memory is reused row after row.
  char16_t buffer[kTimeTextRoom];
  text.assign(buffer, WriteTimeText(seconds, buffer));
}
