#include "platform/ProgressLine.h"
#include "platform/Utf8Text.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBarCells = 30;
// A bar narrower than this says nothing; the line then shows the text alone.
constexpr int kMinBarCells = 4;

std::string Count(const ProgressView& view) {
  return std::to_string(view.position - view.low) + "/" + std::to_string(view.high - view.low);
}

// Characters (code points) of a UTF-8 text.
int CharacterCount(const std::string& text) {
  int characters = 0;
  for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return characters;
}

// Cuts a UTF-8 text to at most width characters (code points).
std::string CutToWidth(const std::string& text, int width) {
  int characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == width)
      return text.substr(0, i);
  }
  return text;
}

}  // namespace

std::string Utf8Of(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::string FormatProgressBarLine(const ProgressView& view, int columns) {
  const int width = std::max(columns - 1, 1);
  const std::string text = FormatProgressPlainLine(view);
  // The count, the time and the item come first; the bar takes what is left.
  const int cells = std::min(kBarCells, width - CharacterCount(text) - 3);
  if (cells < kMinBarCells) return CutToWidth(text, width);
  const int span = std::max(view.high - view.low, 1);
  const int done = std::clamp(view.position - view.low, 0, span);
  const int filled = static_cast<int>(static_cast<long long>(done) * cells / span);
  return "[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(cells - filled), '-') + "] " + text;
}

std::string FormatProgressPlainLine(const ProgressView& view) {
  std::string line = Count(view) + " " + FormatElapsed(view.elapsedSeconds);
  if (!view.label.empty()) line += " " + Utf8Of(view.label);
  return line;
}
