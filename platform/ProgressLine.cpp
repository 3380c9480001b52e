#include "platform/ProgressLine.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBarCells = 30;
// A bar narrower than this says nothing; the line then shows the text alone.
constexpr int kMinBarCells = 4;

std::string Count(const ProgressView& view) {
  return std::to_string(view.position - view.low) + "/" + std::to_string(view.high - view.low);
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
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
