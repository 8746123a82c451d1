// UTF-8 decoding and the rune properties that printing and escaping need.
// Texts are byte strings; these helpers read them as UTF-8 where a rune view
// matters (widths, quoting, escaping) and treat each byte of an invalid
// sequence as one rune, U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tmpl::detail {

inline constexpr char32_t kRuneError = 0xFFFD;
inline constexpr char32_t kMaxRune = 0x10FFFF;

struct DecodedRune {
  char32_t rune;
  int size;  // bytes consumed, 1 to 4
};

// The rune at the start of the non-empty `s`. An invalid, overlong or
// truncated sequence, or an encoded surrogate, gives {kRuneError, 1}.
DecodedRune decode_rune(std::string_view s);

// Writes the UTF-8 encoding of `r` into `out` and gives its length; a
// surrogate or a value past kMaxRune is written as U+FFFD.
std::size_t encode_rune(char32_t r, char (&out)[4]);

// Appends the UTF-8 encoding of `r` (see encode_rune) to a std::string or a
// TextBuilder.
template <class Out>
void append_rune(Out& out, char32_t r) {
  char bytes[4];
  out.append(bytes, encode_rune(r, bytes));
}

// The number of runes in `s`, as decode_rune steps through it.
std::size_t count_runes(std::string_view s);

// The byte length of the first `n` runes of `s` (all of `s` if it has fewer).
std::size_t prefix_of_runes(std::string_view s, std::size_t n);

// Whether `r` shows as a glyph or as the ASCII blank: false for control,
// format, separator (other than U+0020), private-use, surrogate and
// noncharacter code points and for values past kMaxRune.
bool is_printable(char32_t r);

}  // namespace tmpl::detail
