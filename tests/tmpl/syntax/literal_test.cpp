// The values that number, character and text literals stand for.
#include "tmpl/detail/literal.h"

#include <gtest/gtest.h>

#include <string>

namespace tmpl::detail {
namespace {

using Form = NumberLiteral::Form;

// `whole` says that the value is an integer that fits int64, whatever the form: "1e3" is a Float
// and whole. When it is false, `int_value` is not compared and the tables put 0 there.
struct NumberCase {
  std::string text;
  Form form;
  bool whole;
  std::int64_t int_value;
  double float_value;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.text;
}

class NumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberTest, ReadsValue) {
  const NumberCase& c = GetParam();
  // The first character picks the reader, so `text` must not be empty: front() on an empty string
  // is undefined.
  base::Result<NumberLiteral> number =
      c.text.front() == '\'' ? read_char_constant(c.text) : read_number(c.text);
  ASSERT_TRUE(number.ok()) << number.error().text;
  EXPECT_EQ(number.value().form, c.form);
  EXPECT_EQ(number.value().whole, c.whole);
  if (c.whole) {
    EXPECT_EQ(number.value().int_value, c.int_value);
  }
  // The comparison is exact, with no tolerance. It does not tell -0.0 from 0.0, as the two compare
  // equal.
  EXPECT_EQ(number.value().float_value, c.float_value);
}

// A prefix changes how letters are read: in "0x1e3" the e is a digit, giving 483 and not 1000. A
// hexadecimal float scales by powers of two, so "0x1.8p1" is 1.5 * 2 = 3. A leading zero means
// octal for "017", which is 15, but not once there is a point: "08.5" is 8.5.
const NumberCase kNumbers[] = {
    {"0", Form::Integer, true, 0, 0},
    {"42", Form::Integer, true, 42, 42},
    {"-3", Form::Integer, true, -3, -3},
    {"+3", Form::Integer, true, 3, 3},
    {"1_000_000", Form::Integer, true, 1000000, 1e6},
    {"0x1F", Form::Integer, true, 31, 31},
    {"0X_ff", Form::Integer, true, 255, 255},
    {"0x1e3", Form::Integer, true, 0x1e3, 0x1e3},
    {"0o17", Form::Integer, true, 15, 15},
    {"017", Form::Integer, true, 15, 15},
    {"0b101", Form::Integer, true, 5, 5},
    {"-0b1_0", Form::Integer, true, -2, -2},
    {"9223372036854775807", Form::Integer, true, INT64_MAX, 9223372036854775807.0},
    {"-9223372036854775808", Form::Integer, true, INT64_MIN, -9223372036854775808.0},
    {"1.5", Form::Float, false, 0, 1.5},
    {"1.0", Form::Float, true, 1, 1.0},
    {"1e3", Form::Float, true, 1000, 1000},
    {"1E-2", Form::Float, false, 0, 0.01},
    {".5", Form::Float, false, 0, 0.5},
    {"1.", Form::Float, true, 1, 1},
    {"08.5", Form::Float, false, 0, 8.5},
    {"-2.0", Form::Float, true, -2, -2},
    {"1_0.2_5", Form::Float, false, 0, 10.25},
    {"0x1p-2", Form::Float, false, 0, 0.25},
    {"0x1.8p1", Form::Float, true, 3, 3},
    {"1e19", Form::Float, false, 0, 1e19},
    // Whole within int64: its ends, the last fraction a double holds, and
    // a value that rounds to a whole one when read.
    {"9223372036854775807.0", Form::Float, false, 0, 9223372036854775808.0},
    {"-9223372036854775808.0", Form::Float, true, INT64_MIN, -9223372036854775808.0},
    {"-1e19", Form::Float, false, 0, -1e19},
    {"-0.0", Form::Float, true, 0, -0.0},
    {"4503599627370495.5", Form::Float, false, 0, 4503599627370495.5},
    {"9007199254740993.0", Form::Float, true, 9007199254740992, 9007199254740992.0},
    {"'a'", Form::Character, true, 97, 97},
    {"'\\n'", Form::Character, true, 10, 10},
    {"'\\x41'", Form::Character, true, 65, 65},
    {"'\\101'", Form::Character, true, 65, 65},
    {"'\\u00e9'", Form::Character, true, 0xe9, 0xe9},
    {"'\\U0001F600'", Form::Character, true, 0x1F600, 0x1F600},
    {"'é'", Form::Character, true, 0xe9, 0xe9},
    {"'\\''", Form::Character, true, '\'', '\''},
    {"'\\\\'", Form::Character, true, '\\', '\\'},
};
INSTANTIATE_TEST_SUITE_P(Literals, NumberTest, testing::ValuesIn(kNumbers));

struct TextCase {
  std::string written;
  std::string value;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.written;
}

class QuotedTest : public testing::TestWithParam<TextCase> {};

// `written` includes its surrounding quotes, as read_quoted takes the literal just as it stands in
// the template.
TEST_P(QuotedTest, ResolvesEscapes) {
  base::Result<std::string> text = read_quoted(GetParam().written);
  ASSERT_TRUE(text.ok()) << text.error().text;
  EXPECT_EQ(text.value(), GetParam().value);
}

const TextCase kQuoted[] = {
    {R"("")", ""},
    {R"("plain")", "plain"},
    {R"("\a\b\f\n\r\t\v\\\"")", "\a\b\f\n\r\t\v\\\""},
    {R"("\101\x41\x7a")", "AAz"},
    {R"("\377\xff")", "\xff\xff"},
    {R"("\000")", std::string(1, '\0')},
    {R"("\u00e9")", "\xc3\xa9"},
    {R"("\U0001F600")", "\xf0\x9f\x98\x80"},
    {R"("\U0010FFFF")", "\xf4\x8f\xbf\xbf"},
    {"\"caf\xc3\xa9\"", "caf\xc3\xa9"},
    {"\"\xff\"", "\xff"},
};
INSTANTIATE_TEST_SUITE_P(Texts, QuotedTest, testing::ValuesIn(kQuoted));

TEST(RawTextTest, DropsCarriageReturnsOnly) {
  // The carriage return goes and the line feed stays. The backslash and n remain two characters,
  // because raw text has no escapes.
  EXPECT_EQ(read_raw("`a\r\nb\\n\"c\"`"), "a\nb\\n\"c\"");
  EXPECT_EQ(read_raw("``"), "");
}

}  // namespace
}  // namespace tmpl::detail
