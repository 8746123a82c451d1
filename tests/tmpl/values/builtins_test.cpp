// Each built-in function's results and failures. A result is shown as its
// type and value ("int 3"), so that a wrong kind shows too.
#include "tmpl/detail/builtins.h"

#include <gtest/gtest.h>

#include <climits>

#include "tmpl/detail/format.h"
#include "tmpl/detail/printf.h"
#include "tmpl/template.h"
#include "value_builders.h"

namespace tmpl::detail {
namespace {

using namespace tmpl::testing;

// The error text and the value form share one field, so a case that expects a failure gives the
// bare message with no type in front. The comparison is on the whole string: a success that ends
// in nothing, such as an empty text, still needs the space after its type, as in "string ".
struct BuiltinCase {
  Builtin fn;
  // Arguments stand in call order, so {{index "abc" 1}} is {T("abc"), I(1)}: the item first, then
  // its positions. An empty vector is a call with no arguments.
  std::vector<Value> args;
  std::string expected;  // "TYPE VALUE", or the exact error text
};

// The error is returned before value() is touched, since there is a value only on success. For
// index of "abc" at 1 the text grows in two steps: "%T " writes "uint8 ", then print_value() adds
// "98".
std::string outcome(const base::Result<Value>& result) {
  if (!result) return result.error().text;
  std::string out;
  const Value& v = result.value();
  // The span covers the one value in place. It refers into result, which lives until this function
  // returns, so nothing dangles.
  format_printf(out, "%T ", std::span<const Value>(&v, 1));
  // An absent value prints as "<no value>" here, while printf's %v writes "<nil>". That is why a
  // nil element picked by index is expected as "<nil> <no value>": the first half comes from %T,
  // the second from print_value().
  print_value(out, v);
  return out;
}

// EXPECT_EQ rather than ASSERT_EQ lets the remaining rows run after a mismatch, so one run shows
// every row that differs.
void expect_all(const std::vector<BuiltinCase>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const BuiltinCase& c = cases[i];
    std::string args;
    // Wrapping the arguments in a single list lets one %#v directive show them all. Texts come out
    // quoted, so T("1") and I(1) can be told apart in a failure message: {I(1), T("a")} reads
    // []interface {}{1, "a"}.
    format_printf(args, "%#v", std::vector<Value>{L(c.args)});
    EXPECT_EQ(outcome(apply_builtin(c.fn, c.args)), c.expected)
        << builtin_name(c.fn) << " with " << args;
  }
}

// Each built-in name, called in a template, reaches its own function: the
// result tells them apart. Names outside the set fail to load.
TEST(BuiltinNames, EachNameCallsItsOwnFunction) {
  // The output is either the rendered text or the full text of a render error, as the row for call
  // shows. A load error is never expected in this table.
  struct NameCase {
    const char* action;
    const char* output;
  };
  // The arguments are picked so that the result gives the function away. With 1 0 2, and stops at
  // 0, the first false value; with 0 2 3, or stops at 2, the first true one. print puts a space
  // only between neighbours that are both not texts, giving "1 2x", while println puts one between
  // all and ends the line.
  const NameCase cases[] = {
      {"{{and 1 0 2}}", "0"},
      {"{{or 0 2 3}}", "2"},
      {"{{not 0}}", "true"},
      {"{{len \"abc\"}}", "3"},
      {"{{index \"abc\" 1}}", "98"},
      {"{{slice \"abcd\" 1 3}}", "bc"},
      {"{{html \"<a&b>\"}}", "&lt;a&amp;b&gt;"},
      {"{{js \"it's\"}}", "it\\'s"},
      {"{{urlquery \"a b&c\"}}", "a+b%26c"},
      {"{{print 1 2 \"x\"}}", "1 2x"},
      {"{{println 1 \"x\"}}", "1 x\n"},
      {"{{printf \"%03d\" 7}}", "007"},
      {"{{eq 1 1}} {{eq 1 2}}", "true false"},
      {"{{ne 1 2}}", "true"},
      {"{{lt 1 2}} {{lt 2 1}}", "true false"},
      {"{{le 2 2}} {{le 3 2}}", "true false"},
      {"{{gt 2 1}} {{gt 1 2}}", "true false"},
      {"{{ge 2 2}} {{ge 1 2}}", "true false"},
      {"{{call .}}",
       "template: t:1:2: executing \"t\" at <call>: error calling call: non-function of type int"},
  };
  for (const NameCase& c : cases) {
    base::Result<Template> loaded = parse("t", c.action);
    // This has to be an ASSERT because the next lines use loaded.value(), which needs a successful
    // load. A failure here leaves the whole test, so later names are not tried.
    ASSERT_TRUE(loaded.ok()) << c.action << ": " << loaded.error().text;
    StringSink out;
    // The data is the integer 1, which only the row for call reads, through the dot. That is where
    // "non-function of type int" in its expected error comes from.
    base::Status rendered = render(loaded.value(), I(1), out);
    // A failed render is compared by its error alone; whatever had reached the sink before the
    // failure is not looked at.
    EXPECT_EQ(rendered ? out.str() : rendered.error().text, c.output) << c.action;
  }
  // Several of these differ from a built-in by a little: "Print" and "urlQuery" by case, "lenx" by
  // one letter more. The lookup therefore has to match the full name exactly. The failure comes
  // from parse(), before there is any data to render.
  for (const char* other : {"Print", "Inc", "max", "lenx", "urlQuery", "upper"}) {
    base::Result<Template> loaded = parse("t", std::string("{{") + other + " 1}}");
    ASSERT_FALSE(loaded.ok()) << other;
    EXPECT_EQ(loaded.error().text,
              std::string("template: t:1: function \"") + other + "\" not defined")
        << other;
  }
}

// A wrong count is reported without the "error calling" prefix that failures inside a function
// carry. Eq has a minimum of one, not two, so {I(1)} gets past this check and fails later with
// "missing argument for comparison"; Ne wants exactly two and refuses the same list here.
TEST(ApplyBuiltin, ChecksTheNumberOfArguments) {
  expect_all({
      {Builtin::Len, {}, "wrong number of args for len: want 1 got 0"},
      {Builtin::Len, {T("a"), T("b")}, "wrong number of args for len: want 1 got 2"},
      {Builtin::Not, {}, "wrong number of args for not: want 1 got 0"},
      {Builtin::Not, {B(true), B(true)}, "wrong number of args for not: want 1 got 2"},
      {Builtin::Call, {}, "wrong number of args for call: want at least 1 got 0"},
      {Builtin::Index, {}, "wrong number of args for index: want at least 1 got 0"},
      {Builtin::Slice, {}, "wrong number of args for slice: want at least 1 got 0"},
      {Builtin::Printf, {}, "wrong number of args for printf: want at least 1 got 0"},
      {Builtin::Eq, {}, "wrong number of args for eq: want at least 1 got 0"},
      {Builtin::Ne, {I(1)}, "wrong number of args for ne: want 2 got 1"},
      {Builtin::Lt, {I(1), I(2), I(3)}, "wrong number of args for lt: want 2 got 3"},
      {Builtin::Ge, {}, "wrong number of args for ge: want 2 got 0"},
  });
}

// Zero numbers, an empty text, an empty list and nil count as false. What matters for texts and
// lists is their length, not their content: "0" is one byte long and Ints({0}) has one element, so
// both are true. A record is true even when its fields are zero and empty, as Node(0, "") shows.
TEST(ApplyBuiltin, NotGivesTheOppositeTruth) {
  expect_all({
      {Builtin::Not, {B(true)}, "bool false"},
      {Builtin::Not, {B(false)}, "bool true"},
      {Builtin::Not, {I(0)}, "bool true"},
      {Builtin::Not, {I(-1)}, "bool false"},
      {Builtin::Not, {Y(0)}, "bool true"},
      {Builtin::Not, {F(0)}, "bool true"},
      {Builtin::Not, {F(0.1)}, "bool false"},
      {Builtin::Not, {T("")}, "bool true"},
      {Builtin::Not, {T("0")}, "bool false"},
      {Builtin::Not, {L({})}, "bool true"},
      {Builtin::Not, {Ints({0})}, "bool false"},
      {Builtin::Not, {Nil()}, "bool true"},
      {Builtin::Not, {Node(0, "")}, "bool false"},
  });
}

// The length of a text is in bytes, not characters: "h\xC3\xA9llo" is 1 + 2 + 3 = 6, as its second
// character takes two bytes. Nil has its own message, since there is no type to name in "len of
// type".
TEST(ApplyBuiltin, LenCountsBytesAndElements) {
  expect_all({
      {Builtin::Len, {T("h\xC3\xA9llo")}, "int 6"},
      {Builtin::Len, {T("")}, "int 0"},
      {Builtin::Len, {Ints({1, 2, 3})}, "int 3"},
      {Builtin::Len, {L({}, "nodeData")}, "int 0"},
      {Builtin::Len, {I(5)}, "error calling len: len of type int"},
      {Builtin::Len, {Node(0, "a")}, "error calling len: len of type nodeData"},
      {Builtin::Len, {Nil()}, "error calling len: len of nil pointer"},
  });
}

// Positions are applied one after another, each to the result of the one before: in the grid, 1
// picks [3 4] and 0 then picks 3. A text gives a byte, so "xyz" at 2 is uint8 122 and not a text.
// With no positions the item comes back as it is, even a record, and a nil element is a valid
// result rather than an error.
TEST(ApplyBuiltin, IndexPicksElementsAndBytes) {
  const Value list = Ints({10, 20, 30});
  // The name given to L() is the type of an element, so this is a list of []int rows. A list built
  // without a name has the type []interface {}.
  const Value grid = L({Ints({1, 2}), Ints({3, 4})}, "[]int");
  expect_all({
      {Builtin::Index, {list, I(0)}, "int 10"},
      {Builtin::Index, {list, I(2)}, "int 30"},
      {Builtin::Index, {list, Y(1)}, "int 20"},
      {Builtin::Index, {T("abc"), I(1)}, "uint8 98"},
      {Builtin::Index, {grid, I(1), I(0)}, "int 3"},
      {Builtin::Index, {L({T("xyz")}), I(0), I(2)}, "uint8 122"},
      {Builtin::Index,
       {
           Site(),
       },
       "psapData {acme [{0 sbc1 fd00::1/64} {1 sbc2 fd00::1/64}] "
       "{0 sbc1 fd00::1/64}}"},
      {Builtin::Index,
       {L({Node(0, "a"), Node(1, "b")}, "nodeData"), I(1)},
       "nodeData {1 b fd00::1/64}"},
      {Builtin::Index, {L({Nil()}), I(0)}, "<nil> <no value>"},
  });
}

// Valid positions run from 0 to length - 1, so 3 fails on three elements and 0 fails on an empty
// list or text. The two 64-bit extremes must be checked at full width, because narrowing them
// first could turn them into a valid position; the message repeats the number unchanged. In {list,
// I(0), I(0)} the first step gives the int 10, and the second fails since an int has no elements.
// Nil as the item and nil as a position have different texts.
TEST(ApplyBuiltin, IndexRefusesBadPositionsAndItems) {
  const Value list = Ints({10, 20, 30});
  expect_all({
      {Builtin::Index, {list, I(3)}, "error calling index: index out of range: 3"},
      {Builtin::Index, {list, I(-1)}, "error calling index: index out of range: -1"},
      {Builtin::Index,
       {list, I(INT64_MAX)},
       "error calling index: index out of range: 9223372036854775807"},
      {Builtin::Index,
       {list, I(INT64_MIN)},
       "error calling index: index out of range: -9223372036854775808"},
      {Builtin::Index, {T("abc"), I(3)}, "error calling index: index out of range: 3"},
      {Builtin::Index, {T(""), I(0)}, "error calling index: index out of range: 0"},
      {Builtin::Index, {L({}), I(0)}, "error calling index: index out of range: 0"},
      {Builtin::Index, {list, I(0), I(0)}, "error calling index: can't index item of type int"},
      {Builtin::Index,
       {T("abc"), I(0), I(0)},
       "error calling index: can't index item of type uint8"},
      {Builtin::Index,
       {Node(0, "a"), I(0)},
       "error calling index: can't index item of type nodeData"},
      {Builtin::Index,
       {list, T("1")},
       "error calling index: cannot index slice/array with type string"},
      {Builtin::Index,
       {list, F(1)},
       "error calling index: cannot index slice/array with type float64"},
      {Builtin::Index, {list, Nil()}, "error calling index: cannot index slice/array with nil"},
      {Builtin::Index, {Nil(), I(0)}, "error calling index: index of untyped nil"},
      {Builtin::Index, {Nil()}, "error calling index: index of untyped nil"},
      {Builtin::Index, {L({Nil()}), I(0), I(0)}, "error calling index: index of untyped nil"},
  });
}

// The range includes its start and excludes its end, so 1 and 3 cut "el" from "hello". Without an
// end it runs to the end of the item. A start equal to the length is allowed and gives an empty
// result. A third position on a list does not change which elements show: 1, 2, 3 gives [2]. The
// result keeps the type of the list it was cut from, even when it is empty.
TEST(ApplyBuiltin, SliceCutsTextsAndLists) {
  const Value list = Ints({1, 2, 3, 4});
  expect_all({
      {Builtin::Slice, {T("hello")}, "string hello"},
      {Builtin::Slice, {T("hello"), I(2)}, "string llo"},
      {Builtin::Slice, {T("hello"), I(1), I(3)}, "string el"},
      {Builtin::Slice, {T("hello"), I(5), I(5)}, "string "},
      {Builtin::Slice, {T("hello"), Y(1), Y(2)}, "string e"},
      {Builtin::Slice, {list}, "[]int [1 2 3 4]"},
      {Builtin::Slice, {list, I(1), I(3)}, "[]int [2 3]"},
      {Builtin::Slice, {list, I(4)}, "[]int []"},
      {Builtin::Slice, {list, I(1), I(2), I(3)}, "[]int [2]"},
      {Builtin::Slice, {list, I(0), I(0), I(4)}, "[]int []"},
      {Builtin::Slice, {L({T("a"), I(1)}), I(1)}, "[]interface {} [1]"},
  });
}

// A bound may equal the length but not pass it: on "hello" 5 is accepted and 6 is not, where index
// would refuse 5 already. Bounds must not decrease, and the message shows the pair that does: 1,
// 3, 2 fails as "3 > 2". The third bound is held to the range too, so 5 fails on four elements.
// Unlike index, slice refuses a record even when no positions are given.
TEST(ApplyBuiltin, SliceRefusesBadBoundsAndItems) {
  const Value list = Ints({1, 2, 3, 4});
  expect_all({
      {Builtin::Slice,
       {T("hello"), I(1), I(2), I(3)},
       "error calling slice: cannot 3-index slice a string"},
      {Builtin::Slice,
       {list, I(0), I(1), I(2), I(3)},
       "error calling slice: too many slice indexes: 4"},
      {Builtin::Slice, {T("hello"), I(3), I(1)}, "error calling slice: invalid slice index: 3 > 1"},
      {Builtin::Slice, {list, I(1), I(3), I(2)}, "error calling slice: invalid slice index: 3 > 2"},
      {Builtin::Slice, {T("hello"), I(0), I(6)}, "error calling slice: index out of range: 6"},
      {Builtin::Slice, {list, I(5)}, "error calling slice: index out of range: 5"},
      {Builtin::Slice, {list, I(-1)}, "error calling slice: index out of range: -1"},
      {Builtin::Slice,
       {list, I(0), I(INT64_MAX)},
       "error calling slice: index out of range: 9223372036854775807"},
      {Builtin::Slice, {list, I(1), I(2), I(5)}, "error calling slice: index out of range: 5"},
      {Builtin::Slice,
       {list, T("1")},
       "error calling slice: cannot index slice/array with type string"},
      {Builtin::Slice, {I(5), I(0)}, "error calling slice: can't slice item of type int"},
      {Builtin::Slice, {Node(0, "a")}, "error calling slice: can't slice item of type nodeData"},
      {Builtin::Slice, {Nil(), I(0)}, "error calling slice: slice of untyped nil"},
  });
}

// The first argument alone decides the message, so the extra I(1) after the record changes
// nothing. Nil has no type to name and gets its own text.
TEST(ApplyBuiltin, CallFailsForLackOfFunctions) {
  expect_all({
      {Builtin::Call, {I(1)}, "error calling call: non-function of type int"},
      {Builtin::Call, {Node(0, "a"), I(1)}, "error calling call: non-function of type nodeData"},
      {Builtin::Call, {Nil()}, "error calling call: call of nil"},
  });
}

// In 1, 2, "a", true the only space falls between the two numbers, because a text on either side
// suppresses it: "1 2atrue". For printf, 2.25 lies exactly halfway at one decimal and goes to the
// even digit, 2.2, which zeros then fill to five places. A format that is not a text is refused
// with messages that lack the "error calling" prefix.
TEST(ApplyBuiltin, PrintFamilyMakesText) {
  expect_all({
      {Builtin::Print, {}, "string "},
      {Builtin::Print, {I(1), I(2), T("a"), B(true)}, "string 1 2atrue"},
      {Builtin::Println, {I(1), T("a")}, "string 1 a\n"},
      {Builtin::Printf, {T("%d-%s"), I(1), T("a")}, "string 1-a"},
      {Builtin::Printf, {T("%05.1f|%x"), F(2.25), T("hi")}, "string 002.2|6869"},
      {Builtin::Printf, {T("no verbs")}, "string no verbs"},
      {Builtin::Printf, {I(1)}, "wrong type for value; expected string; got int"},
      {Builtin::Printf, {Nil()}, "invalid value; expected string"},
  });
}

// Arguments are joined as print joins them and the escaping runs over the joined text: "<", 1, 2
// becomes "<1 2" and then "&lt;1 2", and nil becomes "<nil>" before its brackets are escaped. A
// NUL byte turns into U+FFFD, while the invalid byte \xFF passes through unchanged. The NUL case
// needs an explicit length, or the string would end at the NUL. The literals are split before "b"
// because a hex escape would otherwise take it in as another digit.
TEST(ApplyBuiltin, HtmlEscapesMarkupCharacters) {
  expect_all({
      {Builtin::Html,
       {T("<a href=\"x\">'&'</a>")},
       "string &lt;a href=&#34;x&#34;&gt;&#39;&amp;&#39;&lt;/a&gt;"},
      {Builtin::Html,
       {T(std::string("a\0b", 3))},
       "string a\xEF\xBF\xBD"
       "b"},
      {Builtin::Html, {T("plain h\xC3\xA9 \xFF")}, "string plain h\xC3\xA9 \xFF"},
      {Builtin::Html, {T("<"), I(1), I(2)}, "string &lt;1 2"},
      {Builtin::Html, {I(1)}, "string 1"},
      {Builtin::Html, {Nil()}, "string &lt;nil&gt;"},
      {Builtin::Html, {}, "string "},
  });
}

TEST(ApplyBuiltin, JsEscapesForAScriptString) {
  expect_all({
      {Builtin::Js, {T("\\'\"`")}, "string \\\\\\'\\\"\\`"},
      {Builtin::Js, {T("<>&=")}, "string \\u003C\\u003E\\u0026\\u003D"},
      {Builtin::Js, {T("a\nb\x01\x1f\t")}, "string a\\u000Ab\\u0001\\u001F\\u0009"},
      {Builtin::Js,
       {T("\x7f h\xC3\xA9 \xF0\x9F\x98\x80")},
       "string \x7f h\xC3\xA9 \xF0\x9F\x98\x80"},
      {Builtin::Js,
       {T("\xE2\x80\xA8\xE2\x80\xA9\xEF\xBB\xBF\xC2\xAD")},
       "string \\u2028\\u2029\\uFEFF\\u00AD"},
      {Builtin::Js, {T("\xF3\xA0\x80\x81")}, "string \\uE0001"},
      // Four hex digits up to U+FFFF, then as many as the code point needs.
      {Builtin::Js,
       {T("\xEF\xBF\xBF|\xF3\xBF\xBF\xBF|\xF4\x8F\xBF\xBF")},
       "string \\uFFFF|\\uFFFFF|\\u10FFFF"},
      {Builtin::Js,
       {T("\xFF"
          "x")},
       "string \xFF"
       "x"},
      {Builtin::Js, {I(1), T("'")}, "string 1\\'"},
      {Builtin::Js, {Nil()}, "string \\u003Cnil\\u003E"},
  });
}

// A space becomes "+", so a literal "+" has to become %2B or the two could not be told apart.
// Other characters are escaped byte by byte, which gives %C3%A9 for one two-byte character. The
// space that joining puts between 1 and 2 is escaped as well: "x1 2" turns into "x1+2".
TEST(ApplyBuiltin, UrlqueryEscapesForAQueryComponent) {
  expect_all({
      {Builtin::Urlquery, {T("a b&c=d/e?f#g+h%")}, "string a+b%26c%3Dd%2Fe%3Ff%23g%2Bh%25"},
      {Builtin::Urlquery, {T("AZaz09-_.~")}, "string AZaz09-_.~"},
      {Builtin::Urlquery, {T("h\xC3\xA9\n")}, "string h%C3%A9%0A"},
      {Builtin::Urlquery, {T("x"), I(1), I(2)}, "string x1+2"},
      {Builtin::Urlquery, {}, "string "},
  });
}

// The first argument is compared with the later ones in turn, and one match is enough. An int and
// a byte compare by number, which needs the byte widened: cutting 98 + 256 = 354 down to a byte
// would leave 98 and a false match. Nil equals nil and differs from 0 and "" without an error.
// Records of one type compare field by field, so a nil in the third field against a text makes
// them unequal.
TEST(ApplyBuiltin, EqMatchesAnyOfTheRest) {
  const Value byte_b = Y('b');
  expect_all({
      {Builtin::Eq, {I(1), I(1)}, "bool true"},
      {Builtin::Eq, {I(1), I(2)}, "bool false"},
      {Builtin::Eq, {I(1), I(2), I(3), I(1)}, "bool true"},
      {Builtin::Eq, {I(1), I(2), I(3)}, "bool false"},
      {Builtin::Eq, {I(98), byte_b}, "bool true"},
      {Builtin::Eq, {byte_b, I(98)}, "bool true"},
      {Builtin::Eq, {byte_b, I(98 + 256)}, "bool false"},
      {Builtin::Eq, {T("a"), T("a")}, "bool true"},
      {Builtin::Eq, {T("a"), T("A")}, "bool false"},
      {Builtin::Eq, {B(true), B(true)}, "bool true"},
      {Builtin::Eq, {B(true), B(false)}, "bool false"},
      {Builtin::Eq, {F(1.5), F(1.5)}, "bool true"},
      {Builtin::Eq, {Nil(), Nil()}, "bool true"},
      {Builtin::Eq, {Nil(), I(0)}, "bool false"},
      {Builtin::Eq, {T(""), Nil()}, "bool false"},
      {Builtin::Eq, {Node(1, "a"), Node(1, "a")}, "bool true"},
      {Builtin::Eq, {Node(1, "a"), Node(1, "b")}, "bool false"},
      {Builtin::Eq, {Node(1, "a", Nil()), Node(1, "a")}, "bool false"},
      {Builtin::Eq, {I(1), I(1), T("x")}, "bool true"},  // stops at the first match
  });
}

// In {1, 2, "x"} the 2 does not match, so the text is reached and refused; had an earlier argument
// matched, it would not have been looked at. Ints and floats do not mix, even for equal numbers.
// Two lists cannot be compared although their contents are the same, and neither can two Site()
// records, which hold a list. The message names the function that was called, eq or ne.
TEST(ApplyBuiltin, EqRefusesKindsThatDoNotCompare) {
  expect_all({
      {Builtin::Eq, {I(1)}, "error calling eq: missing argument for comparison"},
      {Builtin::Eq, {I(1), F(1)}, "error calling eq: incompatible types for comparison"},
      {Builtin::Eq, {T("1"), I(1)}, "error calling eq: incompatible types for comparison"},
      {Builtin::Eq, {B(true), I(1)}, "error calling eq: incompatible types for comparison"},
      {Builtin::Eq, {I(1), I(2), T("x")}, "error calling eq: incompatible types for comparison"},
      {Builtin::Eq, {Node(0, "a"), I(1)}, "error calling eq: incompatible types for comparison"},
      {Builtin::Eq, {Node(0, "a"), Site()}, "error calling eq: incompatible types for comparison"},
      {Builtin::Eq, {Ints({1}), Ints({1})}, "error calling eq: non-comparable type []int"},
      {Builtin::Eq, {Site(), Site()}, "error calling eq: non-comparable type psapData"},
      {Builtin::Ne, {Ints({1}), Ints({1})}, "error calling ne: non-comparable type []int"},
      {Builtin::Ne, {T("a"), I(1)}, "error calling ne: incompatible types for comparison"},
  });
}

// The rules for mixed kinds are those of eq: a byte and an int with the same number are not
// different, and nil against 1 is a plain true rather than an error.
TEST(ApplyBuiltin, NeIsTheOppositeOfEq) {
  expect_all({
      {Builtin::Ne, {I(1), I(2)}, "bool true"},
      {Builtin::Ne, {I(1), I(1)}, "bool false"},
      {Builtin::Ne, {T("a"), T("b")}, "bool true"},
      {Builtin::Ne, {Y(1), I(1)}, "bool false"},
      {Builtin::Ne, {Nil(), I(1)}, "bool true"},
  });
}

// The pair INT64_MIN and INT64_MAX rules out comparing by subtraction, which would overflow. I(-1)
// before Y(0) needs a signed comparison, since -1 taken as unsigned would be the largest number.
// Texts go by byte value: "B" (0x42) comes before "a" (0x61), the lead byte 0xC3 comes after "z"
// (0x7A), and a prefix comes before the longer text.
TEST(ApplyBuiltin, OrderingComparesNumbersAndTexts) {
  expect_all({
      {Builtin::Lt, {I(1), I(2)}, "bool true"},
      {Builtin::Lt, {I(2), I(2)}, "bool false"},
      {Builtin::Lt, {I(INT64_MIN), I(INT64_MAX)}, "bool true"},
      {Builtin::Lt, {Y(200), I(201)}, "bool true"},
      {Builtin::Lt, {I(-1), Y(0)}, "bool true"},
      {Builtin::Lt, {F(1.5), F(2.5)}, "bool true"},
      {Builtin::Lt, {T("a"), T("b")}, "bool true"},
      {Builtin::Lt, {T("B"), T("a")}, "bool true"},
      {Builtin::Lt, {T("\xC3\xA9"), T("z")}, "bool false"},  // bytewise
      {Builtin::Lt, {T("ab"), T("abc")}, "bool true"},
      {Builtin::Le, {I(2), I(2)}, "bool true"},
      {Builtin::Le, {I(3), I(2)}, "bool false"},
      {Builtin::Le, {T("a"), T("a")}, "bool true"},
      {Builtin::Gt, {I(3), I(2)}, "bool true"},
      {Builtin::Gt, {I(2), I(2)}, "bool false"},
      {Builtin::Gt, {Y(3), I(2)}, "bool true"},
      {Builtin::Ge, {I(2), I(2)}, "bool true"},
      {Builtin::Ge, {I(1), I(2)}, "bool false"},
      {Builtin::Ge, {F(2), F(1)}, "bool true"},
  });
}

// Two messages are kept apart. "Invalid type" means that an operand has no order at all, such as a
// bool, nil, a list or a record, and it is given even when the other operand is a number.
// "Incompatible types" means that both could be ordered, but not with each other, as an int with a
// float or a text.
TEST(ApplyBuiltin, OrderingRefusesOtherKinds) {
  expect_all({
      {Builtin::Lt, {B(false), B(true)}, "error calling lt: invalid type for comparison"},
      {Builtin::Le, {B(true), B(true)}, "error calling le: invalid type for comparison"},
      {Builtin::Gt, {Nil(), I(1)}, "error calling gt: invalid type for comparison"},
      {Builtin::Ge, {I(1), Nil()}, "error calling ge: invalid type for comparison"},
      {Builtin::Lt, {Ints({1}), Ints({2})}, "error calling lt: invalid type for comparison"},
      {Builtin::Lt, {Node(0, "a"), Node(1, "a")}, "error calling lt: invalid type for comparison"},
      {Builtin::Lt, {I(1), F(2)}, "error calling lt: incompatible types for comparison"},
      {Builtin::Ge, {T("1"), I(1)}, "error calling ge: incompatible types for comparison"},
  });
}

// What apply_at_once() answers by itself is what apply_builtin() gives;
// what it leaves alone, apply_builtin() still answers (errors among them).
TEST(ApplyAtOnce, GivesWhatApplyBuiltinGives) {
  // The same number appears as int, byte and float, and there are two empty lists of different
  // types, so pairs that look alike but differ in kind are covered.
  const std::vector<Value> values = {I(0),     I(1),         I(-1), Y(1),        T(""),
                                     T("ab"),  T("abc"),     F(1),  B(true),     Nil(),
                                     Ints({}), Ints({1, 2}), L({}), Node(1, "n")};
  // No arguments and three arguments are the counts that the loops below do not make. With 14
  // values the loops add 14 single lists and 14 * 14 = 196 pairs, in both orders and each value
  // with itself, for 212 lists in all.
  std::vector<std::vector<Value>> arg_lists = {{}, {I(1), I(1), I(1)}};
  for (const Value& a : values) {
    arg_lists.push_back({a});
    for (const Value& b : values) arg_lists.push_back({a, b});
  }
  for (const Builtin fn : {Builtin::Len, Builtin::Not, Builtin::Eq, Builtin::Ne, Builtin::Lt,
                           Builtin::Index, Builtin::Printf}) {
    for (const std::vector<Value>& args : arg_lists) {
      Value at_once;
      // A false return means that the shortcut leaves the call to apply_builtin(), which is not a
      // failure. Such calls have nothing to compare and are skipped.
      if (!apply_at_once(fn, args, at_once)) continue;
      std::string shown;
      format_printf(shown, "%#v", std::vector<Value>{L(args)});
      // Comparing through outcome() checks the type as well as the value. It also means that the
      // shortcut may not answer a call that apply_builtin() refuses, because the error text would
      // differ from any value.
      EXPECT_EQ(outcome(at_once), outcome(apply_builtin(fn, args)))
          << builtin_name(fn) << " with " << shown;
    }
  }
  // Both paths are taken.
  auto at_once = [](Builtin fn, std::vector<Value> args) {
    Value unused;
    return apply_at_once(fn, args, unused);
  };
  EXPECT_TRUE(at_once(Builtin::Eq, {I(1), I(1)}));
  EXPECT_TRUE(at_once(Builtin::Ne, {T("a"), T("b")}));
  EXPECT_TRUE(at_once(Builtin::Len, {Ints({1, 2})}));
  EXPECT_TRUE(at_once(Builtin::Not, {Nil()}));
  // apply_builtin() calls an int and a byte with the same number equal, but the shortcut does not
  // take mixed kinds. The length of nil is an error, so it is left alone too.
  EXPECT_FALSE(at_once(Builtin::Eq, {I(1), Y(1)}));
  EXPECT_FALSE(at_once(Builtin::Len, {Nil()}));
}

}  // namespace
}  // namespace tmpl::detail
