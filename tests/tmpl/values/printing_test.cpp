// How an action prints its result, and the print and println built-ins.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "tmpl/detail/format.h"
#include "value_builders.h"

namespace tmpl::detail {
namespace {

using namespace tmpl::testing;

// Checks the printing that needs no format string: print_value for the result of an action, and
// format_print and format_println for several operands. Each test walks a table of labelled rows
// and compares the text written to a string. The three agree on most values but differ on an
// absent one, which is <no value> as an action's result and <nil> as an operand or inside a list
// or record.
struct PrintCase {
  const char* what;
  Value value;
  std::string expected;
};

// Floats print with the fewest digits that read back as the same double, so 0.1 + 0.2 needs 17 of
// them while 1.0 / 3 needs 16. The layout switches to an exponent between 100000 and 1e6 at the
// upper end, and between 0.0001 and 1e-5 at the lower. Texts inside a list are not quoted, so a
// list of "a" and "b c" prints as [a b c], just as three texts would.
TEST(PrintValue, PrintsEachKindAsAnActionDoes) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<PrintCase> cases = {
      {"text is raw", T("a \"quoted\" <b>\n\t\\"), "a \"quoted\" <b>\n\t\\"},
      {"empty text", T(""), ""},
      {"text with invalid UTF-8 is copied", T("\xff\xfe"), "\xff\xfe"},
      {"integer", I(42), "42"},
      {"negative integer", I(-7), "-7"},
      {"smallest integer", I(INT64_MIN), "-9223372036854775808"},
      {"largest integer", I(INT64_MAX), "9223372036854775807"},
      {"byte as a number", Y(98), "98"},
      {"true", B(true), "true"},
      {"false", B(false), "false"},
      {"absent", Nil(), "<no value>"},
      {"float whole", F(2), "2"},
      {"float fraction", F(3.14), "3.14"},
      {"float half", F(0.5), "0.5"},
      {"float below exponent threshold", F(100000), "100000"},
      {"float at exponent threshold", F(1e6), "1e+06"},
      {"float with digits at exponent threshold", F(1234567), "1.234567e+06"},
      {"small float keeps fixed layout", F(0.0001), "0.0001"},
      {"smaller float switches to exponent", F(1e-5), "1e-05"},
      {"shortest round trip", F(0.1 + 0.2), "0.30000000000000004"},
      {"third", F(1.0 / 3), "0.3333333333333333"},
      {"three-digit exponent", F(1e300), "1e+300"},
      {"largest float", F(std::numeric_limits<double>::max()), "1.7976931348623157e+308"},
      {"smallest subnormal", F(std::numeric_limits<double>::denorm_min()), "5e-324"},
      {"negative zero", F(-0.0), "-0"},
      {"negative float", F(-2.5), "-2.5"},
      {"infinity", F(inf), "+Inf"},
      {"negative infinity", F(-inf), "-Inf"},
      {"not a number", F(std::nan("")), "NaN"},
      {"list of integers", Ints({1, 2, 3}), "[1 2 3]"},
      {"list of texts", L({T("a"), T("b c")}, "string"), "[a b c]"},
      {"empty list", L({}, "string"), "[]"},
      {"list holding absent", L({I(1), Nil()}), "[1 <nil>]"},
      {"nested lists", L({Ints({1, 2}), Ints({})}), "[[1 2] []]"},
      {"record: field values only", Node(1, "sbc2", T("fd00::2/64")), "{1 sbc2 fd00::2/64}"},
      {"record with absent field", Node(0, "h", Nil()), "{0 h <nil>}"},
      {"record with nested list and record", Site(),
       "{acme [{0 sbc1 fd00::1/64} {1 sbc2 fd00::1/64}] {0 sbc1 fd00::1/64}}"},
      {"list of floats", L({F(1e6), F(0.25)}, "float64"), "[1e+06 0.25]"},
  };
  for (const PrintCase& c : cases) {
    // Starting from a non-empty string proves that print_value appends and leaves earlier output
    // alone.
    std::string out = "prefix:";
    print_value(out, c.value);
    EXPECT_EQ(out, "prefix:" + c.expected) << c.what;
  }
}

// One row for either built-in. The operands go in together because the separators depend on their
// neighbours; the label identifies a failing row.
struct OperandsCase {
  const char* what;
  std::vector<Value> args;
  std::string expected;
};

// A blank goes between two neighbours only if neither is a text, so 1, "a", 2 gives 1a2 while 1, 2
// gives 1 2. An absent value does not count as a text, so two of them are kept apart.
TEST(FormatPrint, PutsBlanksOnlyBetweenTwoNonTexts) {
  const std::vector<OperandsCase> cases = {
      {"no operands", {}, ""},
      {"texts touch", {T("a"), T("b")}, "ab"},
      {"numbers get a blank", {I(1), I(2)}, "1 2"},
      {"text then number", {T("a"), I(1)}, "a1"},
      {"number then text", {I(1), T("a")}, "1a"},
      {"text between numbers", {I(1), T("a"), I(2)}, "1a2"},
      {"absent is no text", {Nil(), Nil()}, "<nil> <nil>"},
      {"absent next to text", {T("x"), Nil()}, "x<nil>"},
      {"bool and float", {B(true), F(1.5)}, "true 1.5"},
      {"byte and list", {Y(65), Ints({1})}, "65 [1]"},
      {"record", {Node(1, "h")}, "{1 h fd00::1/64}"},
  };
  for (const OperandsCase& c : cases) {
    std::string out;
    format_print(out, c.args);
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

// Here the kinds do not matter: two texts that format_print would join as ab come out as a b. The
// newline is written even without operands, and no blank comes before it.
TEST(FormatPrintln, PutsBlanksBetweenAllAndEndsTheLine) {
  const std::vector<OperandsCase> cases = {
      {"no operands", {}, "\n"},
      {"texts", {T("a"), T("b")}, "a b\n"},
      {"mixed", {I(1), T("a"), B(false)}, "1 a false\n"},
      {"absent", {Nil()}, "<nil>\n"},
  };
  for (const OperandsCase& c : cases) {
    std::string out;
    format_println(out, c.args);
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tmpl::detail
