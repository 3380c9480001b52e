// What the host and the module must read alike, besides the services: the
// settings both take from the environment, the bound on a file's path, and
// when two user ids name the same user. The program that plays the host and
// the module both include this; neither links the other's code for it.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

// Every reason of a table that met a lock held past the busy timeout ends
// with this ("message.2.db is locked by another program"); the program reads
// the file's name in front of it.
constexpr const char16_t* kLockedByAnotherProgram = u" is locked by another program";

// Path buffers hold 520 characters with the terminator.
constexpr int kDbPathChars = 520;

// The passphrase of both files; unset, the client's built-in one. Set but
// empty it is refused by the program (the module would take the built-in one).
constexpr const char* kPassphraseSetting = "LEDGERLINE_PASSPHRASE";
// How long a file locked by another program is waited for, in milliseconds.
constexpr const char* kBusyTimeoutSetting = "LEDGERLINE_BUSY_TIMEOUT_MS";
constexpr int kDefaultBusyTimeoutMs = 60000;
constexpr int kLongestBusyTimeoutMs = 3600000;
// How long the module waits for a locked file on the host's UI thread, before
// any dialog exists: the host's window must not freeze. The worker that
// copies waits the busy timeout.
constexpr const char* kStartTimeoutSetting = "LEDGERLINE_START_TIMEOUT_MS";
constexpr int kDefaultStartTimeoutMs = 2000;
constexpr int kLongestStartTimeoutMs = 60000;

// A whole number from 0 to limit, in decimal digits only (leading zeros
// allowed); false for anything else ("", " 5", "-1", "1.5", too large).
inline bool ParseWholeNumber(const char* text, long long limit, long long& value) {
  if (text == nullptr || *text == '\0') return false;
  value = 0;
  for (const char* digit = text; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9') return false;
    value = value * 10 + (*digit - '0');
    if (value > limit) return false;
  }
  return true;
}

// A setting in milliseconds: its value when it is a whole number from 0 to
// limit, otherwise (unset or not such a number) the default.
inline int MillisecondsSetting(const char* name, int defaultMs, int limit) {
  long long value = 0;
  return ParseWholeNumber(std::getenv(name), limit, value) ? static_cast<int>(value) : defaultMs;
}

inline int ImportBusyTimeoutMs() {
  return MillisecondsSetting(kBusyTimeoutSetting, kDefaultBusyTimeoutMs, kLongestBusyTimeoutMs);
}

inline int ImportStartTimeoutMs() {
  return MillisecondsSetting(kStartTimeoutSetting, kDefaultStartTimeoutMs, kLongestStartTimeoutMs);
}

inline std::string ImportPassphrase() {
  const char* setting = std::getenv(kPassphraseSetting);
  return setting != nullptr && *setting != '\0' ? setting : "3976_vcyrvy_qcwuqfz_5995";
}

// Folds the letters of the common alphabets (Latin, Greek, Cyrillic) to lower case.
inline char16_t FoldUserIdCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);
  return c;
}

// True when the two ids name the same user: equal without regard to letter case.
inline bool SameUserId(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldUserIdCase(a[i]) != FoldUserIdCase(b[i])) return false;
  return true;
}
