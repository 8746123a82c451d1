/*
 * Converts between byte offsets and line and character positions. LineIndex finds a line by its
 * number or by binary search; both conversions then walk the line from its start with character_at
 * and add up units of the agreed encoding. The index must come from the same text that is passed
 * with it, since its offsets are used on that text without a check.
 */
#include "lsp/position.h"

#include <algorithm>

namespace lsp {
namespace {

bool continuation(std::string_view text, std::size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

std::size_t units(Utf8Character c, Encoding encoding) {
  return encoding == Encoding::Utf8 ? c.bytes : c.utf16_units;
}

}  // namespace

Utf8Character character_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {1, 1};
  // The second byte's range depends on the lead: no overlong forms, no
  // surrogates, nothing past U+10FFFF.
  const auto second = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF && continuation(text, at + 1)) return {2, 1};
  if (lead >= 0xE0 && lead <= 0xEF) {
    const bool second_ok = lead == 0xE0   ? second >= 0xA0 && second <= 0xBF
                           : lead == 0xED ? second >= 0x80 && second <= 0x9F
                                          : continuation(text, at + 1);
    if (second_ok && continuation(text, at + 2)) return {3, 1};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const bool second_ok = lead == 0xF0   ? second >= 0x90 && second <= 0xBF
                           : lead == 0xF4 ? second >= 0x80 && second <= 0x8F
                                          : continuation(text, at + 1);
    if (second_ok && continuation(text, at + 2) && continuation(text, at + 3)) return {4, 2};
  }
  // Taking one byte keeps the walks moving: E2 82 followed by a letter counts as two single
  // characters, then the letter.
  return {1, 1};
}

LineIndex::LineIndex(std::string_view text) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    ends_.push_back(i);
    // Skipping the "\n" makes the pair one break: "a\r\nb" gives starts 0 and 3, ends 1 and 4.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    starts_.push_back(i + 1);
  }
  ends_.push_back(text.size());
}

std::size_t LineIndex::line_of(std::size_t offset) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

Position position_at(std::string_view text, const LineIndex& lines, std::size_t offset,
                     Encoding encoding) {
  offset = std::min(offset, text.size());
  const std::size_t line = lines.line_of(offset);
  // An offset between "\r" and "\n" lies past the line's end and is pulled back to it.
  const std::size_t stop = std::min(offset, lines.end(line));
  std::size_t character = 0;
  for (std::size_t at = lines.start(line); at < stop;) {
    const Utf8Character c = character_at(text, at);
    if (at + c.bytes > stop) break;
    character += units(c, encoding);
    at += c.bytes;
  }
  return Position{static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(character)};
}

std::size_t offset_at(std::string_view text, const LineIndex& lines, Position position,
                      Encoding encoding) {
  if (position.line >= lines.line_count()) return text.size();
  const std::size_t end = lines.end(position.line);
  std::size_t at = lines.start(position.line);
  std::size_t counted = 0;
  while (at < end) {
    const Utf8Character c = character_at(text, at);
    // A character is taken whole or not at all: with one of 2 units at the line's start, character
    // 1 gives its start and character 2 the byte after it.
    if (counted + units(c, encoding) > position.character) break;
    counted += units(c, encoding);
    at += c.bytes;
  }
  return at;
}

}  // namespace lsp
