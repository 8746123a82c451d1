/*
 * Converts between UTF-8 bytes and code points, and decides which code points print. Counting and
 * cutting text step through it with the decoder, which reports how many bytes to advance; ASCII
 * bytes skip that call. Malformed input is not an error: each bad byte passes as one kRuneError of
 * size 1, so a scan moves forward and ends. Nothing here keeps state between calls.
 */
#include "tmpl/detail/runes.h"

#include <algorithm>
#include <array>

namespace tmpl::detail {
namespace {

bool is_continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

struct RuneRange {
  char32_t first;
  char32_t last;
};

// Code points above U+00FF that do not print: separators, format controls,
// surrogates, private use and noncharacters. Sorted, non-overlapping.
constexpr std::array<RuneRange, 33> kNonPrintable{{
    {0x0600, 0x0605},       {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},       {0x08E2, 0x08E2},   {0x1680, 0x1680},   {0x180E, 0x180E},
    {0x2000, 0x200F},       {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},
    {0x3000, 0x3000},       {0xD800, 0xF8FF},   {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},
    {0xFFF0, 0xFFFB},       {0xFFFE, 0xFFFF},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F},     {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0x1FFFE, 0x1FFFF},
    {0x2FFFE, 0x2FFFF},     {0x3FFFE, 0x3FFFF}, {0xDFFFE, 0xDFFFF}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},     {0xEFFFE, 0xEFFFF}, {0xF0000, 0xFFFFF}, {0x100000, 0x10FFFF},
    {0x110000, 0xFFFFFFFF},
}};

}  // namespace

// `s` must not be empty, since its first byte is read unchecked. A sequence that is cut short or
// malformed yields size 1, not the length its first byte announced, so the bytes after it are
// decoded afresh.
DecodedRune decode_rune(std::string_view s) {
  const auto c0 = static_cast<unsigned char>(s[0]);
  if (c0 < 0x80) return {c0, 1};
  constexpr DecodedRune kInvalid{kRuneError, 1};
  int size = 0;
  char32_t r = 0;
  unsigned char low = 0x80;   // bounds for the second byte, which rule out
  unsigned char high = 0xBF;  // overlong forms, surrogates and values past kMaxRune
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    size = 2;
    r = c0 & 0x1F;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    size = 3;
    r = c0 & 0x0F;
    // E0 80 80 would otherwise decode to 0, and ED A0 80 below to the surrogate U+D800.
    if (c0 == 0xE0) low = 0xA0;
    if (c0 == 0xED) high = 0x9F;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    size = 4;
    r = c0 & 0x07;
    if (c0 == 0xF0) low = 0x90;
    if (c0 == 0xF4) high = 0x8F;
  } else {
    return kInvalid;
  }
  // Must precede the reads of s[1] and beyond.
  if (s.size() < static_cast<std::size_t>(size)) return kInvalid;
  const auto c1 = static_cast<unsigned char>(s[1]);
  if (c1 < low || c1 > high) return kInvalid;
  // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
  r = (r << 6) | (c1 & 0x3F);
  for (std::size_t i = 2; i < static_cast<std::size_t>(size); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (!is_continuation(c)) return kInvalid;
    r = (r << 6) | (c & 0x3F);
  }
  return {r, size};
}

std::size_t encode_rune(char32_t r, char (&out)[4]) {
  // Keeps the result within four bytes and decodable by decode_rune.
  if (r > kMaxRune || (r >= 0xD800 && r <= 0xDFFF)) r = kRuneError;
  if (r < 0x80) {
    out[0] = static_cast<char>(r);
    return 1;
  }
  if (r < 0x800) {
    out[0] = static_cast<char>(0xC0 | (r >> 6));
    out[1] = static_cast<char>(0x80 | (r & 0x3F));
    return 2;
  }
  if (r < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (r >> 12));
    out[1] = static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (r & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (r >> 18));
  out[1] = static_cast<char>(0x80 | ((r >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((r >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (r & 0x3F));
  return 4;
}

std::size_t count_runes(std::string_view s) {
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    i += static_cast<unsigned char>(s[i]) < 0x80
             ? 1
             : static_cast<std::size_t>(decode_rune(s.substr(i)).size);
    ++n;
  }
  return n;
}

// Returns a byte length that never splits a valid sequence, or s.size() when `s` holds fewer than
// `n` runes.
std::size_t prefix_of_runes(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (; n > 0 && i < s.size(); --n) {
    i += static_cast<unsigned char>(s[i]) < 0x80
             ? 1
             : static_cast<std::size_t>(decode_rune(s.substr(i)).size);
  }
  return i;
}

bool is_printable(char32_t r) {
  if (r < 0x7F) return r >= 0x20;
  if (r <= 0xFF) return r > 0xA0 && r != 0xAD;
  // Finds the first range starting after `r`; only the one before it can contain `r`. For U+2010
  // that one ends at U+200F, so it prints.
  const auto* it =
      std::upper_bound(kNonPrintable.begin(), kNonPrintable.end(), r,
                       [](char32_t x, const RuneRange& range) { return x < range.first; });
  if (it == kNonPrintable.begin()) return true;
  return r > std::prev(it)->last;
}

}  // namespace tmpl::detail
