/*
 * Compares user ids code unit by code unit after folding ASCII, Latin-1, basic Greek and Cyrillic
 * capitals to lower case; ids of different lengths never match.
 */
#include "import/user_ids.h"

namespace {

// Folds the letters of the common alphabets to lower case.
char16_t FoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
  // U+00D7, the multiplication sign, sits among the Latin-1 capitals and is left alone.
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return static_cast<char16_t>(c + 0x20);
  // U+03A2 is unassigned; each other Greek capital lies 0x20 below its small letter.
  if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 0x20);
  // These Cyrillic capitals map 0x50 up, for example U+0401 to U+0451.
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);
  return c;
}

}  // namespace

bool SameUserId(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}
