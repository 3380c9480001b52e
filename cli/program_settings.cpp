/*
 * Rejects environment settings the module would misread, and checks that a text is strict UTF-8.
 * CheckEnvironmentSettings tests the passphrase, then the busy timeout, then the start timeout,
 * stopping at the first failure so error describes only that one.
 */
#include "cli/program_settings.h"

#include <cstdlib>

#include "hostapi/import_terms.h"

namespace {

// A setting in milliseconds is unset or a number the module reads as it is.
bool CheckMilliseconds(const char* name, long long limit, std::string& error) {
  const char* setting = std::getenv(name);
  long long ignored = 0;
  // An unset variable passes; the parsed number is thrown away, since only whether it parses
  // within limit matters.
  if (setting == nullptr || ParseWholeNumber(setting, limit, ignored)) return true;
  error = std::string(name) + " must be a whole number of milliseconds from 0 to " + std::to_string(limit) +
          " (it is '" + setting + "')";
  return false;
}

}  // namespace

bool CheckEnvironmentSettings(std::string& error) {
  const char* passphrase = std::getenv(kPassphraseSetting);
  if (passphrase != nullptr && *passphrase == '\0') {
    // The module would read an empty setting as its built-in passphrase.
    error = std::string(kPassphraseSetting) + " is set but empty; unset it to use the built-in passphrase";
    return false;
  }
  return CheckMilliseconds(kBusyTimeoutSetting, kLongestBusyTimeoutMs, error) &&
         CheckMilliseconds(kStartTimeoutSetting, kLongestStartTimeoutMs, error);
}

bool IsValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    // A sequence that would run past the end, as a three-byte lead in the last position, fails
    // here.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // A value below the smallest for its length is overlong: E0 80 80 decodes to 0, under 0x800,
    // and fails; F4 90 80 80 decodes to 0x110000 and fails the upper bound.
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}
