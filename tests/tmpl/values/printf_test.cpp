// printf: directives, flags, width and precision, each verb on each kind,
// and the faults reported inside the output.
#include "tmpl/detail/printf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "tmpl/detail/format.h"
#include "value_builders.h"

namespace tmpl::detail {
namespace {

using namespace tmpl::testing;

// There is no field for an error because faults are written into the output itself: a missing
// operand for %d, for example, is expected as the text "%!d(MISSING)".
struct PrintfCase {
  std::string format;
  std::vector<Value> args;
  std::string expected;
};

// The output string is new for each case, since format_printf() adds to what is already there. The
// message shows the format, as the operands are not visible in the two compared texts.
void expect_all(const std::vector<PrintfCase>& cases) {
  for (const PrintfCase& c : cases) {
    std::string out;
    format_printf(out, c.format, c.args);
    EXPECT_EQ(out, c.expected) << "format: " << c.format;
  }
}

// A directive ends at its verb, so in "a%sc" the "c" is plain text again and the result is "abc".
TEST(Printf, CopiesTextAndPercent) {
  expect_all({
      {"", {}, ""},
      {"plain text", {}, "plain text"},
      {"100%%", {}, "100%"},
      {"%5%|%-5%", {}, "%|%"},  // %% takes no operand and no width
      {"a%sc", {T("b")}, "abc"},
  });
}

// Text of every length up to past where the search for '%' goes on by
// find() (16 bytes on), before, between and after directives.
TEST(Printf, CopiesTextOfEveryLengthAroundDirectives) {
  // The range 0 to 40 crosses the 16-byte mark from both sides. At length 0 the format is
  // "%d%s%%", three directives with nothing between them; at 40 each of the three stretches is
  // long enough to reach the find() part.
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string text(length, 'x');
    std::string out;
    format_printf(out, text + "%d" + text + "%s%%" + text, std::vector<Value>{I(7), T("s")});
    EXPECT_EQ(out, text + "7" + text + "s%" + text) << length;
  }
}

// Zeros go between the sign and the digits, and the sign counts towards the width: -42 in %05d is
// "-0042". In %#08x the prefix does not count, so eight digits follow "0x". With %8.3d the
// precision makes "-007" first and the width then adds four spaces. Hex, octal and binary show a
// sign and a magnitude, not two's complement. INT64_MIN needs that magnitude as an unsigned
// number, since 2^63 does not fit a signed 64-bit integer.
TEST(Printf, FormatsIntegers) {
  expect_all({
      {"%d", {I(42)}, "42"},
      {"%v", {I(-42)}, "-42"},
      {"%5d|%-5d|", {I(42), I(42)}, "   42|42   |"},
      {"%05d", {I(-42)}, "-0042"},
      {"%+d %+d", {I(42), I(-42)}, "+42 -42"},
      {"% d|% d", {I(42), I(-42)}, " 42|-42"},
      {"%+05d", {I(42)}, "+0042"},
      {"%-05d|", {I(5)}, "5    |"},  // '-' cancels zero padding
      {"%.3d|%.3d", {I(7), I(-7)}, "007|-007"},
      {"%8.3d|", {I(-7)}, "    -007|"},
      {"%08.3d|", {I(5)}, "     005|"},  // a precision turns zero padding off
      {"%.0d|%3.0d|", {I(0), I(0)}, "|   |"},
      {"%.0d|%.d|%3.d|", {I(5), I(0), I(0)}, "5||   |"},  // only a zero vanishes; "." alone is 0
      {"%#.5o|%#5o|", {I(8), I(8)}, "00010|  010|"},  // a leading zero from the precision is enough
      {"%b %o %x %X", {I(5), I(8), I(255), I(255)}, "101 10 ff FF"},
      {"%#b %#o %#x %#X %O", {I(5), I(8), I(255), I(255), I(8)}, "0b101 010 0xff 0XFF 0o10"},
      {"%#o", {I(0)}, "0"},
      {"%#08x", {I(255)}, "0x000000ff"},
      {"%x %X %o %b", {I(-255), I(-255), I(-8), I(-5)}, "-ff -FF -10 -101"},
      {"%d", {I(INT64_MIN)}, "-9223372036854775808"},
      {"%x", {I(INT64_MIN)}, "-8000000000000000"},
      {"%X", {I(INT64_MAX)}, "7FFFFFFFFFFFFFFF"},
      {"%o", {I(INT64_MIN)}, "-1000000000000000000000"},
      {"%b", {I(INT64_MIN)}, "-1" + std::string(63, '0')},
      {"%#x", {I(INT64_MIN)}, "-0x8000000000000000"},
      {"%025d", {I(INT64_MIN)}, "-000009223372036854775808"},
  });
}

// Numbers that are not valid characters, here -1, 0x110000 and the surrogate 0xD800, come out as
// U+FFFD. %U does not replace them but shows the number itself, so -1 becomes sixteen F digits. It
// writes at least four digits, and a precision can only raise that: %.3U still gives U+0041. With
// "#" it adds the character in quotes only if it can be printed, which leaves out the newline.
TEST(Printf, FormatsIntegersAsCharacters) {
  expect_all({
      {"%c%c", {I('O'), I('k')}, "Ok"},
      {"%c", {I(0xE9)}, "\xC3\xA9"},
      {"%c", {I(0x1F600)}, "\xF0\x9F\x98\x80"},
      {"%c|%c|%c", {I(-1), I(0x110000), I(0xD800)}, "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD"},
      {"%c", {I(0x10FFFF)}, "\xF4\x8F\xBF\xBF"},  // the last code point is still one
      {"%3c|", {I('x')}, "  x|"},
      {"%q %q %q", {I('A'), I('\n'), I('\'')}, "'A' '\\n' '\\''"},
      {"%q", {I('"')}, "'\"'"},
      {"%q %+q %#q", {I(0xE9), I(0xE9), I(0xE9)}, "'\xC3\xA9' '\\u00e9' '\xC3\xA9'"},
      {"%q|%q", {I(0x2028), I(1)}, "'\\u2028'|'\\x01'"},
      {"%q", {I(-1)}, "'\xEF\xBF\xBD'"},
      {"%U %U %U", {I(0x41), I(0x1F600), I(0)}, "U+0041 U+1F600 U+0000"},
      {"%#U|%#U", {I(0x41), I('\n')}, "U+0041 'A'|U+000A"},
      {"%.6U|%8U|", {I(0x41), I(0x41)}, "U+000041|  U+0041|"},
      {"%.5U|%.3U", {I(0x41), I(0x41)}, "U+00041|U+0041"},
      {"%U", {I(-1)}, "U+FFFFFFFFFFFFFFFF"},
  });
}

// A byte is a number here, not a character: %v gives 65 and %s is a fault. Only %c turns it into
// "A". %#v is where it differs from an int, as it switches to hex with a prefix, also for 0x0.
TEST(Printf, FormatsBytesAsUnsignedNumbers) {
  expect_all({
      {"%v %d %c", {Y(65), Y(65), Y(65)}, "65 65 A"},
      {"%x %X %o %b", {Y(255), Y(255), Y(8), Y(5)}, "ff FF 10 101"},
      {"%#v|%#v", {Y(65), Y(0)}, "0x41|0x0"},
      {"%+d", {Y(7)}, "+7"},
      {"%s", {Y(65)}, "%!s(uint8=65)"},
  });
}

TEST(Printf, FormatsFloats) {
  expect_all({
      {"%v %v %v", {F(1e6), F(1e-5), F(3.25)}, "1e+06 1e-05 3.25"},
      {"%f %F", {F(3.14159), F(3.14159)}, "3.141590 3.141590"},
      {"%.2f %.0f %.0f", {F(3.14159), F(2.5), F(3.5)}, "3.14 2 4"},
      {"%e %E", {F(1234.5678), F(1e-7)}, "1.234568e+03 1.000000E-07"},
      {"%.1e|%.0e", {F(12345), F(5e300)}, "1.2e+04|5e+300"},
      {"%g %G %g", {F(1e-7), F(1e21), F(100000)}, "1e-07 1E+21 100000"},
      {"%.3g %.3g %.10g %.0g", {F(1234567), F(1.0), F(123), F(42)}, "1.23e+06 1 123 4e+01"},
      {"%8.2f|%-8.2f|%08.2f|",
       {F(-3.14159), F(3.14159), F(-3.14159)},
       "   -3.14|3.14    |-0003.14|"},
      {"%+.1e|% .2f|%+f", {F(12345), F(1), F(-1)}, "+1.2e+04| 1.00|-1.000000"},
      {"%+08.2f", {F(3.14159)}, "+0003.14"},
      {"%f", {F(1e20)}, "100000000000000000000.000000"},
      {"%f",
       {F(1e308)},  // every digit of the double nearest 1e308
       "1000000000000000010979063629440455417404923096773118463368106829031575854049114915371633289"
       "7849468889906124966972117251561159028374314008832830700919814604603127166450293302718569748"
       "9699588559043338384466165001178426897626212945177628091195786707458122783970171784415105291"
       "802893207873272974885715430223118336.000000"},
      {"%.3f", {F(-0.0)}, "-0.000"},
      {"%#g|%#.0f|%#.0e|%#g", {F(1), F(1), F(1), F(0)}, "1.00000|1.|1.e+00|0.00000"},
      {"%#.3g|%#g", {F(1), F(123456)}, "1.00|123456."},
      {"%b", {F(1)}, "4503599627370496p-52"},
      {"%b|%b", {F(0), F(-0.5)}, "0p-1074|-4503599627370496p-53"},
      {"%x %x %X", {F(1), F(1.5), F(-0.1)}, "0x1p+00 0x1.8p+00 -0X1.999999999999AP-04"},
      {"%.2x|%.0x|%x", {F(1.0 / 3), F(1.5), F(0)}, "0x1.55p-02|0x1p+01|0x0p+00"},
      {"%x", {F(std::numeric_limits<double>::denorm_min())}, "0x1p-1074"},
      {"%x", {F(1e300)}, "0x1.7e43c8800759cp+996"},
  });
}

// The zero flag gives way to spaces, as zeros before "Inf" would not make a number: -Inf at width
// 6 gets two spaces. Positive infinity shows its plus sign without being asked, and the space flag
// replaces it; NaN shows a sign only when a flag asks for one.
TEST(Printf, FormatsInfinityAndNaNWithoutZeroPadding) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  expect_all({
      {"%v|%f|%e|%g", {F(inf), F(-inf), F(inf), F(nan)}, "+Inf|-Inf|+Inf|NaN"},
      {"% f|%+f|% f", {F(inf), F(nan), F(nan)}, " Inf|+NaN| NaN"},
      {"%06f|%-6f|%6.1f", {F(-inf), F(inf), F(nan)}, "  -Inf|+Inf  |   NaN"},
  });
}

TEST(Printf, FormatsTexts) {
  expect_all({
      {"%s|%v", {T("h\xC3\xA9llo"), T("<raw>")}, "h\xC3\xA9llo|<raw>"},
      {"%5s|%-5s|", {T("ab"), T("ab")}, "   ab|ab   |"},
      {"%4s|", {T("\xC3\xA9t\xC3\xA9")}, " \xC3\xA9t\xC3\xA9|"},  // width counts runes
      {"%.2s|%.0s|%.9s", {T("h\xC3\xA9llo"), T("abc"), T("abc")}, "h\xC3\xA9||abc"},
      {"%5.1s|", {T("abc")}, "    a|"},
      {"%x|%X|% x|%#x|% #X",
       {T("abc"), T("\xFF"), T("abc"), T("abc"), T("ab")},
       "616263|FF|61 62 63|0x616263|0X61 0X62"},
      {"%.2x|%x|%5x|", {T("abc"), T(""), T("a")}, "6162||   61|"},
      {"%q", {T("a\"b\\c")}, "\"a\\\"b\\\\c\""},
      {"%q", {T("\a\b\f\n\r\t\v")}, "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {"%q", {T(" ssh-ed25519 AA~\tkey ")}, "\" ssh-ed25519 AA~\\tkey \""},
      {"%q", {T(std::string("\x00\x01\x7f", 3))}, "\"\\x00\\x01\\x7f\""},
      {"%q", {T("\xC3\xA9\xF0\x9F\x98\x80")}, "\"\xC3\xA9\xF0\x9F\x98\x80\""},
      {"%+q", {T("h\xC3\xA9\xF0\x9F\x98\x80")}, "\"h\\u00e9\\U0001f600\""},
      {"%q", {T("\xE2\x80\xA8\xC2\xA0\xEF\xBB\xBF")}, "\"\\u2028\\u00a0\\ufeff\""},
      {"%q",
       {T("\xFF"
          "a\xC3")},
       "\"\\xffa\\xc3\""},
      {"%q", {T("\xC0\x80")}, "\"\\xc0\\x80\""},                    // overlong
      {"%q", {T("\xED\xA0\x80")}, "\"\\xed\\xa0\\x80\""},           // encoded surrogate
      {"%q", {T("\xF4\x90\x80\x80")}, "\"\\xf4\\x90\\x80\\x80\""},  // past U+10FFFF
      {"%#q|%#q|%#q", {T("a\"b"), T("a`b"), T("a\nb")}, "`a\"b`|\"a`b\"|\"a\\nb\""},
      {"%.1q|%6q|", {T("abc"), T("ab")}, "\"a\"|  \"ab\"|"},
      {"%#v", {T("x\ty")}, "\"x\\ty\""},
  });
}

TEST(Printf, FormatsBooleans) {
  expect_all({
      {"%t %v", {B(true), B(false)}, "true false"},
      {"%6t|%-6t|", {B(true), B(false)}, "  true|false |"},
      {"%#v", {B(true)}, "true"},
  });
}

// Nil fits %v and %T. Under the other verbs shown it is a fault, written without the usual "type="
// part because nil has no type. The width counts "<nil>" as five characters, so 7 adds two spaces.
TEST(Printf, FormatsAbsentValuesAsNil) {
  expect_all({
      {"%v|%+v|%#v|%T", {Nil(), Nil(), Nil(), Nil()}, "<nil>|<nil>|<nil>|<nil>"},
      {"%7v|", {Nil()}, "  <nil>|"},
      {"%d|%s|%x", {Nil(), Nil(), Nil()}, "%!d(<nil>)|%!s(<nil>)|%!x(<nil>)"},
  });
}

// The verb goes to each element by itself, so one element can be a fault while its neighbour is
// formatted. A nil element prints as "<nil>" under %d, where a nil operand would be a fault. Lists
// of uint8 are the exception to the brackets: %s reads them as text and %x as one run of hex
// digits, two for each byte, while %v still lists the numbers.
TEST(Printf, FormatsListsElementByElement) {
  expect_all({
      {"%v|%d|%x", {Ints({1, 2}), Ints({3, 4}), Ints({255, 16})}, "[1 2]|[3 4]|[ff 10]"},
      {"%3d|", {Ints({1, 2})}, "[  1   2]|"},  // the width applies to each element
      {"%s", {L({T("a"), T("b")}, "string")}, "[a b]"},
      {"%q", {L({T("a"), T("b")}, "string")}, "[\"a\" \"b\"]"},
      {"%d", {L({T("a"), I(1)})}, "[%!d(string=a) 1]"},
      {"%d", {L({Nil()})}, "[<nil>]"},
      {"%#v", {Ints({1, 2})}, "[]int{1, 2}"},
      {"%#v", {L({I(1), T("a"), Nil()})}, "[]interface {}{1, \"a\", interface {}(nil)}"},
      {"%#v", {L({}, "string")}, "[]string{}"},
      {"%s|%x|%v",
       {L({Y('h'), Y('i')}, "uint8"), L({Y(1), Y(255)}, "uint8"), L({Y(1)}, "uint8")},
       "hi|01ff|[1]"},
  });
}

// Flags are handed down: %+v names the fields of records inside a list inside a record as well.
// The verb is handed down too, so %d formats the number, reports a fault for the text field alone
// and leaves nil as "<nil>".
TEST(Printf, FormatsRecords) {
  const Value node = Node(1, "sbc2", Nil());
  expect_all({
      {"%v", {node}, "{1 sbc2 <nil>}"},
      {"%+v", {node}, "{Idx:1 Hostname:sbc2 Ip6:<nil>}"},
      {"%#v", {node}, "nodeData{Idx:1, Hostname:\"sbc2\", Ip6:interface {}(nil)}"},
      {"%d", {node}, "{1 %!d(string=sbc2) <nil>}"},
      {"%+v",
       {Site()},
       "{Client:acme SbcData:[{Idx:0 Hostname:sbc1 Ip6:fd00::1/64} "
       "{Idx:1 Hostname:sbc2 Ip6:fd00::1/64}] SbcCurrent:{Idx:0 Hostname:sbc1 Ip6:fd00::1/64}}"},
      {"%#v",
       {L({Node(0, "a")}, "nodeData")},
       "[]nodeData{nodeData{Idx:0, Hostname:\"a\", Ip6:\"fd00::1/64\"}}"},
  });
}

// The type of a list comes from its declared element type and not from what it holds: L({I(1)}) is
// []interface {} although its one element is an int, and an empty list still has a full name. The
// name is then treated as a text, so a precision of 2 cuts "string" to "st".
TEST(Printf, NamesTypes) {
  expect_all({
      {"%T %T %T %T %T %T",
       {I(1), Y(1), F(1), T(""), B(true), Nil()},
       "int uint8 float64 string bool <nil>"},
      {"%T|%T|%T|%T",
       {Ints({}), L({I(1)}), Node(0, "a"), L({}, "nodeData")},
       "[]int|[]interface {}|nodeData|[]nodeData"},
      {"%6T|%-6T|%.2T", {I(1), I(1), T("")}, "   int|int   |st"},
  });
}

// A fault has the form %!verb(type=value). The verb is read as a whole character, so a two-byte
// one is repeated intact and not split. A record reports the fault once for each field, inside its
// braces.
TEST(Printf, ReportsVerbsThatDoNotFit) {
  expect_all({
      {"%d", {T("abc")}, "%!d(string=abc)"},
      {"%s|%t", {I(5), I(1)}, "%!s(int=5)|%!t(int=1)"},
      {"%d|%c", {F(1.5), F(1)}, "%!d(float64=1.5)|%!c(float64=1)"},
      {"%d|%s", {B(true), B(false)}, "%!d(bool=true)|%!s(bool=false)"},
      {"%z", {I(1)}, "%!z(int=1)"},
      {"%\xC3\xA4", {I(2)}, "%!\xC3\xA4(int=2)"},
      {"%e", {Node(0, "a")}, "{%!e(int=0) %!e(string=a) %!e(string=fd00::1/64)}"},
      {"%5t|", {I(1)}, "%!t(int=    1)|"},  // the value shows under the directive's width
  });
}

// Operands left over at the end are listed in one EXTRA note, separated by commas, with nil
// standing without a type. A format that ends before its verb gives NOVERB and uses up no operand,
// which is why the 1 after "%-+" is then reported as extra.
TEST(Printf, ReportsMissingAndExtraOperands) {
  expect_all({
      {"%d", {}, "%!d(MISSING)"},
      {"%d %s", {I(1)}, "1 %!s(MISSING)"},
      {"%d", {I(1), I(2)}, "1%!(EXTRA int=2)"},
      {"x", {T("a"), Nil(), B(true)}, "x%!(EXTRA string=a, <nil>, bool=true)"},
      {"%d", {I(1), Ints({2})}, "1%!(EXTRA []int=[2])"},
      {"%", {}, "%!(NOVERB)"},
      {"%-+", {I(1)}, "%!(NOVERB)%!(EXTRA int=1)"},
      {"%.", {}, "%!(NOVERB)"},
  });
}

// A star takes its operand before the value is taken, in the order width, precision, value: 8, 3,
// 3.14159 gives "   3.142". A bad width is still used up, so the next operand is the one
// formatted. With no operands both the star and the verb report a fault. A negative precision is
// refused, unlike a negative width. INT64_MIN cannot be negated in 64 bits, so it has to be caught
// as a bad width and not turned into a left-aligned one.
TEST(Printf, TakesWidthAndPrecisionFromOperands) {
  expect_all({
      {"%*d|", {I(5), I(1)}, "    1|"},
      {"%-*d|", {I(5), I(2)}, "2    |"},
      {"%*d|", {I(-5), I(3)}, "3    |"},  // a negative width pads on the right
      {"%.*f", {I(2), F(3.14159)}, "3.14"},
      {"%*.*f|", {I(8), I(3), F(3.14159)}, "   3.142|"},
      {"%*d", {Y(3), I(1)}, "  1"},
      {"%*d", {T("x"), I(3)}, "%!(BADWIDTH)3"},
      {"%*d", {F(3), I(3)}, "%!(BADWIDTH)3"},
      {"%*d", {}, "%!(BADWIDTH)%!d(MISSING)"},
      {"%*d", {I(1000001), I(3)}, "%!(BADWIDTH)3"},
      {"%*d", {I(INT64_MIN), I(3)}, "%!(BADWIDTH)3"},
      {"%.*d", {I(-1), I(5)}, "%!(BADPREC)5"},
      {"%.*d", {T("1"), I(5)}, "%!(BADPREC)5"},
      {"%.*d", {I(INT64_MAX), I(5)}, "%!(BADPREC)5"},
  });
}

// One million is the largest accepted value, whether written in the format or taken from an
// operand; one more is refused. The directive then goes on as if the number were absent, so %f
// falls back to its six decimals. The width with 24 digits is larger than a 64-bit integer can
// hold, so reading it must not wrap round to a small number that would be accepted.
TEST(Printf, RefusesHugeWidthsAndPrecisions) {
  expect_all({
      {"%1000001d|", {I(1)}, "%!(BADWIDTH)1|"},
      {"%999999999999999999999999d|", {I(1)}, "%!(BADWIDTH)1|"},
      {"%.1000001d|", {I(1)}, "%!(BADPREC)1|"},
      {"%.99999999999f|", {F(1)}, "%!(BADPREC)1.000000|"},
      {"%1000000d", {I(1)}, std::string(999999, ' ') + "1"},
      {"%*d|", {I(1000000), I(1)}, std::string(999999, ' ') + "1|"},
      {"%.*d|", {I(1000000), I(1)}, std::string(999999, '0') + "1|"},
  });
  std::string out;
  // At the limit the output is 1,000,002 characters: the "1", the point and a million zeros.
  format_printf(out, "%.1000000f", std::vector<Value>{F(1)});
  EXPECT_EQ(out, "1." + std::string(1000000, '0'));
}

// Indexes start at 1, and a directive without one goes on from the last operand used: after %[2]d
// the next %d asks for a third operand and finds it missing. In %[2]*[1]d the first index belongs
// to the star, so 5 is the width and 12 the value. An index must stand right before the star or
// the verb it serves, which is why the width after it in %[1]2d makes it bad.
TEST(Printf, PicksOperandsByIndex) {
  expect_all({
      {"%[2]d %[1]d", {I(1), I(2)}, "2 1"},
      {"%[2]d %d", {I(10), I(20)}, "20 %!d(MISSING)"},
      {"%[1]d %[1]x", {I(255)}, "255 ff"},
      {"%[2]*[1]d|", {I(12), I(5)}, "   12|"},
      {"%[3]d", {I(1), I(2)}, "%!d(BADINDEX)"},  // picking by index turns off EXTRA
      {"%[0]d|%[x]d|%[1d", {I(1)}, "%!d(BADINDEX)|%!d(BADINDEX)|%!d(BADINDEX)"},
      {"%[1]2d", {I(1)}, "%!d(BADINDEX)"},
  });
}

// A directive with nothing but its verb ("%s") is formatted by
// format_plain(), which writes texts and integers itself: each value under
// each verb comes out as format_operand() writes it.
TEST(Printf, PlainDirectivesFormatAsTheGeneralPath) {
  // There is at least one value of each kind, with the 64-bit extremes among the integers. The
  // text with an invalid byte and a newline makes %q escape in two different ways.
  const std::vector<Value> values = {
      T(""),  T("abc"), T("\xff\n"), I(0),  I(-7),        I(INT64_MIN), I(INT64_MAX),
      Y(200), F(1.5),   B(true),     Nil(), Ints({1, 2}), Node(1, "n"),
  };
  // "z" is no verb, so the fault text is compared as well. Eight verbs on 13 values make 104
  // pairs.
  for (const char32_t verb : {U's', U'd', U'v', U'q', U'x', U'T', U'c', U'z'}) {
    for (const Value& value : values) {
      TextBuilder plain;
      format_plain(plain, value, verb);
      TextBuilder general;
      // A default Directive stands for one with no flags, width or precision, which is what a bare
      // "%s" means. If the two functions drifted apart, the same value would print differently
      // with and without a flag that has no effect on it.
      format_operand(general, value, verb, Directive{});
      EXPECT_EQ(plain.view(), general.view())
          << "verb " << static_cast<char>(verb) << " of " << value.type_name();
    }
  }
}

}  // namespace
}  // namespace tmpl::detail
