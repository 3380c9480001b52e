/*
 * Wide setlocale: narrows the name to ASCII, calls setlocale, and widens the answer into a
 * per-thread buffer.
 */
#include "platform/Locale.h"

#include <string>

const wchar_t* _wsetlocale(int category, const wchar_t* locale) {
  std::string name;
  if (locale != nullptr) {
    // Locale names are plain ASCII.
    for (const wchar_t* c = locale; *c != L'\0'; ++c) name += static_cast<char>(*c & 0x7F);
  }
  const char* result = std::setlocale(category, locale != nullptr ? name.c_str() : nullptr);
  if (result == nullptr) return nullptr;
  // The returned pointer stays valid until this thread calls again.
  thread_local std::wstring current;
  current.assign(result, result + std::char_traits<char>::length(result));
  return current.c_str();
}
