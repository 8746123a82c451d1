// Byte offsets and protocol positions, both ways, in UTF-16 and UTF-8, on
// lines with characters of every UTF-8 length, tabs, the three kinds of line
// break, and bytes that are not UTF-8.
#include "lsp/position.h"

#include <gtest/gtest.h>

#include <string>

namespace lsp {
namespace {

// "a" 1 byte, "é" 2 bytes, "€" 3 bytes, "😀" 4 bytes (a surrogate pair).
const std::string kMixed =
    "a\tb\xC3\xA9"
    "c\xE2\x82\xAC"
    "d\xF0\x9F\x98\x80"
    "e";

// One place told three ways. Both tests below use every row, so offset has to be the start of a
// character and must not lie between "\r" and "\n"; otherwise the way back from the position would
// give a different offset.
struct PlaceCase {
  const char* name;
  std::string text;
  std::size_t offset;
  Position utf16;
  Position utf8;
};

class Places : public testing::TestWithParam<PlaceCase> {};

TEST_P(Places, OffsetGivesItsPositionInEachEncoding) {
  const PlaceCase& c = GetParam();
  const LineIndex lines(c.text);
  EXPECT_EQ(position_at(c.text, lines, c.offset, Encoding::Utf16), c.utf16);
  EXPECT_EQ(position_at(c.text, lines, c.offset, Encoding::Utf8), c.utf8);
}

// The reverse of the test above on the same rows, so a mistake that both directions share still
// shows against the written numbers.
TEST_P(Places, PositionGivesItsOffsetBack) {
  const PlaceCase& c = GetParam();
  const LineIndex lines(c.text);
  EXPECT_EQ(offset_at(c.text, lines, c.utf16, Encoding::Utf16), c.offset);
  EXPECT_EQ(offset_at(c.text, lines, c.utf8, Encoding::Utf8), c.offset);
}

// In kMixed the characters before the emoji take 10 bytes but 7 UTF-16 units; the emoji adds 4
// bytes or 2 units, so offset 14 is character 9 or 14. A byte that is not part of valid UTF-8
// counts as one unit in both encodings: the cut E2 82 counts two, and the "b" after it makes
// three. Literals are split before "b" because a hex escape would otherwise take that letter as
// another digit.
INSTANTIATE_TEST_SUITE_P(
    Lines, Places,
    testing::Values(PlaceCase{"Start", kMixed, 0, {0, 0}, {0, 0}},
                    PlaceCase{"AfterTab", kMixed, 2, {0, 2}, {0, 2}},
                    PlaceCase{"AfterTwoByteCharacter", kMixed, 5, {0, 4}, {0, 5}},
                    PlaceCase{"AfterThreeByteCharacter", kMixed, 9, {0, 6}, {0, 9}},
                    PlaceCase{"AfterSurrogatePair", kMixed, 14, {0, 9}, {0, 14}},
                    PlaceCase{"LineEnd", kMixed, 15, {0, 10}, {0, 15}},
                    PlaceCase{"AfterLineFeed", "ab\ncd", 4, {1, 1}, {1, 1}},
                    PlaceCase{"AfterCarriageReturnLineFeed", "ab\r\ncd", 5, {1, 1}, {1, 1}},
                    PlaceCase{"AfterLoneCarriageReturn", "ab\rcd", 4, {1, 1}, {1, 1}},
                    PlaceCase{"EmptyLastLine", "ab\n", 3, {1, 0}, {1, 0}},
                    PlaceCase{"BlankLines", "\n\r\n\r", 4, {3, 0}, {3, 0}},
                    PlaceCase{
                        "MultiByteOnSecondLine", "\xC3\xA9\n\xF0\x9F\x98\x80x", 7, {1, 2}, {1, 4}},
                    PlaceCase{"AfterStrayContinuationByte",
                              "a\x80"
                              "b",
                              2,
                              {0, 2},
                              {0, 2}},
                    PlaceCase{"AfterCutSequence",
                              "\xE2\x82"
                              "b",
                              3,
                              {0, 3},
                              {0, 3}},
                    PlaceCase{"AfterOverlongForm",
                              "\xC0\xAF"
                              "b",
                              2,
                              {0, 2},
                              {0, 2}},
                    PlaceCase{"AfterEncodedSurrogate",
                              "\xED\xA0\x80"
                              "b",
                              3,
                              {0, 3},
                              {0, 3}}),
    [](const testing::TestParamInfo<PlaceCase>& p) { return p.param.name; });

TEST(Positions, OffsetsPastTheTextOrInsideACharacterAreTakenAtItsStart) {
  const LineIndex lines(kMixed);
  // Offset 1000 is taken as the end of the text, byte 15, which is ten units into the line.
  EXPECT_EQ(position_at(kMixed, lines, 1000, Encoding::Utf16), (Position{0, 10}));
  EXPECT_EQ(position_at(kMixed, lines, 4, Encoding::Utf16), (Position{0, 3}));   // inside é
  EXPECT_EQ(position_at(kMixed, lines, 12, Encoding::Utf8), (Position{0, 10}));  // inside 😀
  const std::string crlf = "ab\r\ncd";
  // Offset 3 lies between "\r" and "\n". The two are one break, so the place falls back to the end
  // of the line at 2.
  EXPECT_EQ(position_at(crlf, LineIndex(crlf), 3, Encoding::Utf16), (Position{0, 2}));
}

TEST(Positions, PositionsPastTheLineOrTextAreClamped) {
  const std::string text = "ab\ncd\n";
  const LineIndex lines(text);
  // A character past the line's end stops before its break: offset 2 is the "\n" itself, not the
  // start of the next line.
  EXPECT_EQ(offset_at(text, lines, {0, 99}, Encoding::Utf16), 2U);
  EXPECT_EQ(offset_at(text, lines, {1, 99}, Encoding::Utf8), 5U);
  // A line that does not exist gives the end of the text, whatever the character.
  EXPECT_EQ(offset_at(text, lines, {7, 0}, Encoding::Utf16), text.size());
  const std::string crlf = "ab\r\ncd";
  // Character 3 would be the "\n"; the line already ends before the "\r", at 2.
  EXPECT_EQ(offset_at(crlf, LineIndex(crlf), {0, 3}, Encoding::Utf16), 2U);
}

TEST(Positions, CharacterInsideASurrogatePairIsItsStart) {
  const LineIndex lines(kMixed);
  // The pair fills units 7 and 8, so character 8 is its second half and falls back to byte 10,
  // where the emoji starts.
  EXPECT_EQ(offset_at(kMixed, lines, {0, 8}, Encoding::Utf16), 10U);
  EXPECT_EQ(offset_at(kMixed, lines, {0, 4}, Encoding::Utf8), 3U);  // inside é in bytes
}

TEST(Positions, LineIndexCountsEveryKindOfBreak) {
  const LineIndex lines("a\nb\r\nc\rd");
  ASSERT_EQ(lines.line_count(), 4U);
  EXPECT_EQ(lines.start(1), 2U);
  EXPECT_EQ(lines.end(1), 3U);
  EXPECT_EQ(lines.start(2), 5U);
  EXPECT_EQ(lines.start(3), 7U);
  EXPECT_EQ(lines.line_of(4), 1U);  // the "\n" of "\r\n" belongs to the line it ends
  // An empty text still has one line, so position {0, 0} has a line to belong to.
  EXPECT_EQ(LineIndex("").line_count(), 1U);
}

}  // namespace
}  // namespace lsp
