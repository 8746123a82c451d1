// Reading and writing UTF-8, and which runes print as they are: the edges of
// each encoding length and of the ranges that are not characters.
#include "tmpl/detail/runes.h"

#include <gtest/gtest.h>

#include <string>

namespace tmpl::detail {
namespace {

// Checks UTF-8 reading, writing and measuring at the edges where the encoding length or the
// validity changes. decode_rune returns a rune and the number of bytes it took, and append_rune
// does the reverse. The counting functions must step through malformed input exactly as decoding
// does, or widths and cuts would disagree with the text printed. is_printable is checked on its
// own, on both sides of its range edges.
struct DecodeCase {
  std::string bytes;
  char32_t rune;
  int size;
};

// A refused form has size 1 however long it looks, so a caller moves on by one byte and tries
// again from the next. E0 9F BF is refused because it would spell 0x7FF in three bytes where two
// are enough; ED A0 80 would be the surrogate 0xD800, and F4 90 80 80 would be 0x110000.
TEST(DecodeRune, ReadsValidFormsAndRefusesTheOthersByteByByte) {
  const DecodeCase cases[] = {
      {"A", 'A', 1},
      {"\x7f", 0x7F, 1},
      {"\xc2\x80", 0x80, 2},
      {"\xdf\xbf", 0x7FF, 2},
      {"\xe0\xa0\x80", 0x800, 3},
      {"\xed\x9f\xbf", 0xD7FF, 3},
      {"\xee\x80\x80", 0xE000, 3},
      {"\xef\xbf\xbf", 0xFFFF, 3},
      {"\xf0\x90\x80\x80", 0x10000, 4},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
      // Overlong forms, encoded surrogates, values past U+10FFFF, bytes
      // that cannot lead, and sequences cut short or broken.
      {"\xc0\x80", kRuneError, 1},
      {"\xc1\xbf", kRuneError, 1},
      {"\xe0\x9f\xbf", kRuneError, 1},
      {"\xed\xa0\x80", kRuneError, 1},
      {"\xf0\x8f\xbf\xbf", kRuneError, 1},
      {"\xf4\x90\x80\x80", kRuneError, 1},
      {"\xf5\x80\x80\x80", kRuneError, 1},
      {"\x80", kRuneError, 1},
      {"\xe2\x82", kRuneError, 1},
      {"\xe2\x28\xa1", kRuneError, 1},
      {"\xf0\x9f\x98\x28", kRuneError, 1},
  };
  for (const DecodeCase& c : cases) {
    const DecodedRune decoded = decode_rune(c.bytes);
    // PrintToString escapes unprintable bytes, which keeps the message readable for malformed
    // input.
    EXPECT_EQ(decoded.rune, c.rune) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(decoded.size, c.size) << ::testing::PrintToString(c.bytes);
  }
}

// Surrogates and values past 0x10FFFF are replaced by EF BF BD, so the output stays valid UTF-8
// whatever number comes in.
TEST(EncodeRune, WritesTheShortestFormAndU_FFFDForNonCharacters) {
  // The zero rune needs the counted string constructor, because a literal would end at its NUL and
  // give an empty expectation.
  const std::pair<char32_t, std::string> cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
      {0xD800, "\xef\xbf\xbd"},
      {0xDFFF, "\xef\xbf\xbd"},
      {0x110000, "\xef\xbf\xbd"},
  };
  for (const auto& [rune, bytes] : cases) {
    std::string out;
    append_rune(out, rune);
    EXPECT_EQ(out, bytes) << std::hex << static_cast<unsigned>(rune);
  }
}

// prefix_of_runes returns a length in bytes: the first two runes of this text take 1 + 2 = 3.
// Asking for more runes than there are gives the whole length, 6, so the result can be used to cut
// the text directly.
TEST(CountRunes, StepsAsDecodingDoes) {
  EXPECT_EQ(count_runes(""), 0U);
  EXPECT_EQ(count_runes("a\x7f\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), 5U);
  EXPECT_EQ(count_runes("\xff\xe2\x82"), 3U);  // each byte of a broken form is one
  EXPECT_EQ(prefix_of_runes("a\xc3\xa9\xe2\x82\xac", 0), 0U);
  EXPECT_EQ(prefix_of_runes("a\xc3\xa9\xe2\x82\xac", 1), 1U);
  EXPECT_EQ(prefix_of_runes("a\xc3\xa9\xe2\x82\xac", 2), 3U);
  EXPECT_EQ(prefix_of_runes("a\xc3\xa9\xe2\x82\xac", 9), 6U);
}

// The plain blank prints, but the no-break space 0xA0 and the soft hyphen 0xAD do not, so %q
// escapes them. U+FFFD itself counts as printable, which is why %q shows a replaced character as
// it is.
TEST(IsPrintable, EdgesOfTheControlAndSpecialRanges) {
  const std::pair<char32_t, bool> cases[] = {
      {0x1F, false},   {' ', true},     {'~', true},       {0x7F, false},     {0x9F, false},
      {0xA0, false},   {0xA1, true},    {0xAD, false},     {0xFF, true},      {0x100, true},
      {0x5FF, true},   {0x600, false},  {0x2027, true},    {0x2028, false},   {0x202F, false},
      {0x2030, true},  {0xD800, false}, {0xF8FF, false},   {0xF900, true},    {0xFFFD, true},
      {0xFFFE, false}, {0x10000, true}, {0x10FFFF, false}, {0x110000, false},
  };
  for (const auto& [rune, printable] : cases) {
    EXPECT_EQ(is_printable(rune), printable) << std::hex << static_cast<unsigned>(rune);
  }
}

}  // namespace
}  // namespace tmpl::detail
