// Faulty templates and the exact error each gives, with the line of the
// offending token.
#include <gtest/gtest.h>

#include <string>

#include "../small_stack.h"
#include "tmpl/template.h"

namespace tmpl {
namespace {

// One faulty template: `what` labels the case, `text` is parsed as "t.tmpl", and `error` must
// equal the whole message, prefix and line included.
struct ErrorCase {
  const char* what;
  std::string text;
  std::string error;
};

// GoogleTest finds this by argument lookup and prints the label for a failing case in place of the
// struct's contents.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.what;
}

class RejectsTest : public testing::TestWithParam<ErrorCase> {};

// Shared by all the tables below. The ASSERT ends the test when a template loads, so error() is
// read only from a failed result.
TEST_P(RejectsTest, GivesError) {
  base::Result<Template> loaded = parse("t.tmpl", GetParam().text);
  ASSERT_FALSE(loaded.ok()) << "loaded: " << GetParam().text;
  EXPECT_EQ(loaded.error().text, GetParam().error);
}

// Load errors carry a line but no column: error(2, "unclosed comment") gives "template: t.tmpl:2:
// unclosed comment". Lines count from 1.
std::string error(int line, const std::string& description) {
  return "template: t.tmpl:" + std::to_string(line) + ": " + description;
}

const ErrorCase kComments[] = {
    {"unclosed comment", "a\n{{/* note", error(2, "unclosed comment")},
    {"unclosed comment, end of action only", "{{/* note }}", error(1, "unclosed comment")},
    {"unclosed comment over lines", "{{/* a\nb\n", error(1, "unclosed comment")},
    {"text after the comment end", "{{/* note */ x}}",
     error(1, "comment ends before closing delimiter")},
    {"comment end on a later line", "{{/* a\nb */x}}",
     error(2, "comment ends before closing delimiter")},
    {"blank but no dash before the delimiter", "{{/* note */ }}",
     error(1, "comment ends before closing delimiter")},
    {"comment not right after the delimiter", "{{ /* note */}}",
     error(1, "comment must start right after the opening delimiter")},
    {"comment end sharing the star of its start", "{{/*/}}", error(1, "unclosed comment")},
    {"one brace after the comment end", "{{/* note */}x}",
     error(1, "comment ends before closing delimiter")},
};
// ValuesIn copies the table while the file's globals are being initialized, so each table must be
// defined above its suite. Cases are numbered by position, and one inserted in the middle shifts
// the test names after it.
INSTANTIATE_TEST_SUITE_P(Comments, RejectsTest, testing::ValuesIn(kComments));

const ErrorCase kPlacement[] = {
    {"define inside if", "{{if .}}\n{{define \"d\"}}x{{end}}{{end}}",
     error(2, "{{define}} allowed only at top level")},
    {"define inside define", "{{define \"a\"}}{{define \"b\"}}x{{end}}{{end}}",
     error(1, "{{define}} allowed only at top level")},
    {"define inside range", "{{range .}}{{define \"d\"}}{{end}}{{end}}",
     error(1, "{{define}} allowed only at top level")},
    {"break outside range", "a\n{{break}}", error(2, "{{break}} outside {{range}}")},
    {"continue outside range", "{{continue}}", error(1, "{{continue}} outside {{range}}")},
    {"break after the range ended", "{{range .}}{{end}}{{break}}",
     error(1, "{{break}} outside {{range}}")},
    {"break in the else of a range", "{{range .}}{{else}}{{break}}{{end}}",
     error(1, "{{break}} outside {{range}}")},
    {"break after a range with an else", "{{range .}}{{else}}{{end}}{{break}}",
     error(1, "{{break}} outside {{range}}")},
    {"second else in a range", "{{range .}}{{else}}{{else}}{{end}}",
     error(1, "unexpected {{else}} in range")},
    {"break inside if outside range", "{{if .}}{{break}}{{end}}",
     error(1, "{{break}} outside {{range}}")},
    {"break in a definition", "{{define \"d\"}}{{break}}{{end}}",
     error(1, "{{break}} outside {{range}}")},
    {"break in a block inside a range", "{{range .}}{{block \"b\" .}}{{break}}{{end}}{{end}}",
     error(1, "{{break}} outside {{range}}")},
    {"break with an argument", "{{range .}}{{break 1}}{{end}}",
     error(1, "unexpected \"1\" in {{break}}")},
    {"end at top level", "a\n\n{{end}}", error(3, "unexpected {{end}}")},
    {"else at top level", "{{else}}", error(1, "unexpected {{else}}")},
    {"second else", "{{if .}}{{else}}{{else}}{{end}}", error(1, "unexpected {{else}} in if")},
    {"else in a definition", "{{define \"d\"}}{{else}}{{end}}",
     error(1, "unexpected {{else}} in define")},
    {"else if inside range", "{{range .}}{{else if .}}{{end}}",
     error(1, "unexpected \"if\" in else")},
    {"unclosed if", "{{if .}}\n\nx", error(3, "unexpected EOF")},
    {"unclosed range", "{{range .}}", error(1, "unexpected EOF")},
    {"unclosed else", "{{with .}}{{else}}\n", error(2, "unexpected EOF")},
    {"unclosed define", "{{define \"d\"}}x", error(1, "unexpected EOF")},
    {"end with an argument", "{{if .}}{{end .}}", error(1, "unexpected \".\" in end")},
};
INSTANTIATE_TEST_SUITE_P(Placement, RejectsTest, testing::ValuesIn(kPlacement));

// A variable lives until the end of the construct that declares it, and the bodies of definitions
// and blocks see none from outside. A name becomes visible only after its value is read, so "$x :=
// $x" fails. A definition holding only blanks may be replaced, as " " is by "A" here, but a second
// one with content clashes. Any action counts as content, even an if around a single blank. The
// text being loaded takes the name "t.tmpl" itself, so defining that name clashes too. The line
// given is that of the later definition.
const ErrorCase kNames[] = {
    {"undefined variable", "{{$x}}", error(1, "undefined variable \"$x\"")},
    {"undefined variable in a chain", "\n{{$x.Hostname}}", error(2, "undefined variable \"$x\"")},
    {"declared in an if body, read after it", "{{if .}}{{$x := 1}}{{end}}{{$x}}",
     error(1, "undefined variable \"$x\"")},
    {"declared in a range, read after it", "{{range $e := .}}{{end}}{{$e}}",
     error(1, "undefined variable \"$e\"")},
    {"outer variable inside a definition", "{{$x := 1}}{{define \"d\"}}{{$x}}{{end}}",
     error(1, "undefined variable \"$x\"")},
    {"outer variable inside a block", "{{$x := 1}}{{block \"b\" .}}{{$x}}{{end}}",
     error(1, "undefined variable \"$x\"")},
    {"reading the variable being declared", "{{$x := $x}}", error(1, "undefined variable \"$x\"")},
    {"undefined function", "{{foo}}", error(1, "function \"foo\" not defined")},
    {"undefined function in a pipe", "{{.X | upper}}", error(1, "function \"upper\" not defined")},
    {"undefined function as an argument", "{{print\nlower}}",
     error(2, "function \"lower\" not defined")},
    {"a second definition", "{{define \"a\"}}A{{end}}\n{{define \"a\"}}B{{end}}",
     error(2, "multiple definition of template \"a\"")},
    {"a definition after an empty one was replaced",
     "{{define \"a\"}} {{end}}{{define \"a\"}}A{{end}}\n{{define \"a\"}}B{{end}}",
     error(2, "multiple definition of template \"a\"")},
    {"a definition clashing with a block", "{{define \"a\"}}A{{end}}{{block \"a\" .}}B{{end}}",
     error(1, "multiple definition of template \"a\"")},
    {"a block clashing with a definition, on its own line",
     "{{define \"a\"}}A{{end}}\n{{block \"a\" .}}B{{end}}",
     error(2, "multiple definition of template \"a\"")},
    {"an action inside an if makes a second definition real",
     "{{define \"a\"}}A{{end}}{{define \"a\"}}{{if .}} {{end}}{{end}}",
     error(1, "multiple definition of template \"a\"")},
    {"so does a break inside ranges and ifs",
     "{{define \"a\"}}A{{end}}{{define \"a\"}}{{range .}}{{if .}}{{break}}{{end}}{{end}}{{end}}",
     error(1, "multiple definition of template \"a\"")},
    {"a definition clashing with the main template", "hello\n{{define \"t.tmpl\"}}x{{end}}",
     error(2, "multiple definition of template \"t.tmpl\"")},
    {"definition name not quoted", "{{define a}}{{end}}",
     error(1, "unexpected \"a\" in define clause")},
    {"template name not quoted", "{{template .X}}",
     error(1, "unexpected \".X\" in template clause")},
    {"block without a value", "{{block \"b\"}}{{end}}", error(1, "missing value for block clause")},
};
INSTANTIATE_TEST_SUITE_P(Names, RejectsTest, testing::ValuesIn(kNames));

const ErrorCase kActions[] = {
    {"unclosed action", "a\n{{.X\n\n", error(2, "unclosed action")},
    {"unclosed action after a trim marker and a line feed", "{{-\n.X", error(1, "unclosed action")},
    {"one closing brace", "{{.X}", error(1, "unrecognized character in action: U+007D '}'")},
    {"trim marker before one closing brace", "{{print 1 -}x}}",
     error(1, "bad number syntax: \"-\"")},
    {"empty action", "{{}}", error(1, "missing value for command")},
    {"empty if", "{{if}}{{end}}", error(1, "missing value for if")},
    {"empty parentheses", "{{print ()}}", error(1, "missing value for parenthesized pipeline")},
    {"unclosed parenthesis", "{{print (1}}", error(1, "unclosed left paren")},
    {"stray right parenthesis", "{{print 1)}}", error(1, "unexpected right paren")},
    {"pipe sign at the end", "{{.X |}}", error(1, "missing command after |")},
    {"pipe sign at the start", "{{| .X}}", error(1, "missing value for command")},
    {"two pipe signs", "{{.X | | print}}", error(1, "missing command after |")},
    {"constant after a pipe sign", "{{.X | 3}}",
     error(1, "non executable command in pipeline stage 2")},
    {"dot after a pipe sign", "{{.X | .}}", error(1, "non executable command in pipeline stage 2")},
    {"nil after a pipe sign", "{{.X | nil}}",
     error(1, "non executable command in pipeline stage 2")},
    {"operands without a blank", "{{print \"a\"\"b\"}}",
     error(1, "unexpected \"\"b\"\" in operand")},
    {"parenthesis right after a name", "{{print(1)}}", error(1, "unexpected \"(\" in operand")},
    {"field after a constant", "{{\"a\".X}}", error(1, "unexpected .X after term \"\"a\"\"")},
    {"field after dot", "{{..X}}", error(1, "unexpected .X after term \".\"")},
    {"keyword as an operand", "{{print end}}", error(1, "unexpected \"end\" in operand")},
    {"declaration inside a command", "{{print $x := 1}}", error(1, "undefined variable \"$x\"")},
    {"too many declarations", "{{$x, $y := 1}}", error(1, "too many declarations in command")},
    {"too many range variables", "{{range $a, $b, $c := .}}{{end}}",
     error(1, "too many declarations in range")},
    {"two range variables without :=", "{{$a := .}}{{$b := .}}{{range $a, $b}}{{end}}",
     error(1, "unexpected \"}}\" in range")},
    {"lone colon", "{{$x : 1}}", error(1, "expected :=")},
    {"unknown character", "{{.X % 2}}", error(1, "unrecognized character in action: U+0025 '%'")},
    {"control character", "{{\x01}}", error(1, "unrecognized character in action: U+0001")},
};
INSTANTIATE_TEST_SUITE_P(Actions, RejectsTest, testing::ValuesIn(kActions));

// Three number errors are told apart. "bad number syntax" is for a lone sign or characters running
// on after the digits, as in "1x". "illegal number syntax" is for a complete token that breaks the
// rules, as "09" does with a 9 in octal. "number out of range" is for well-formed values that do
// not fit: 9223372036854775808 is one past the largest int64. The escapes sit on similar edges:
// \400 is 4 * 64 = 256, one past a byte, and \U00110000 is one past U+10FFFF. A double quote may
// be escaped only in text, a single quote only in a character.
const ErrorCase kLiterals[] = {
    {"unterminated text", "{{\"abc}}", error(1, "unterminated quoted string")},
    {"newline inside quotes", "{{\"a\nb\"}}", error(1, "unterminated quoted string")},
    {"unterminated raw text", "\n{{`abc}}", error(2, "unterminated raw quoted string")},
    {"unterminated raw text over lines", "{{`a\nb}}", error(1, "unterminated raw quoted string")},
    {"unterminated character", "{{'a}}", error(1, "unterminated character constant")},
    {"two characters", "{{'ab'}}", error(1, "malformed character constant: 'ab'")},
    {"empty character", "{{''}}", error(1, "malformed character constant: ''")},
    {"a byte that is not UTF-8 as a character", "{{'\xff'}}",
     error(1, "malformed character constant: '\xff'")},
    {"an overlong UTF-8 form as a character", "{{'\xe0\x80\x80'}}",
     error(1, "malformed character constant: '\xe0\x80\x80'")},
    {"a UTF-8 form past the last rune as a character", "{{'\xf5\x80\x80\x80'}}",
     error(1, "malformed character constant: '\xf5\x80\x80\x80'")},
    {"quote escape in a character", "{{'\\\"'}}", error(1, "malformed character constant: '\\\"'")},
    {"unknown escape", "{{\"a\\qb\"}}", error(1, "invalid escape \\q in quoted string")},
    {"single quote escape in text", "{{\"\\'\"}}", error(1, "invalid escape \\' in quoted string")},
    {"short hex escape", "{{\"\\x4\"}}", error(1, "invalid escape \\x4 in quoted string")},
    {"octal escape past a byte", "{{\"\\400\"}}",
     error(1, "invalid escape \\400 in quoted string")},
    {"surrogate escape", "{{\"\\ud800\"}}", error(1, "invalid escape \\ud800 in quoted string")},
    {"last surrogate escape", "{{\"\\udfff\"}}",
     error(1, "invalid escape \\udfff in quoted string")},
    {"escape past the last rune", "{{\"\\U00110000\"}}",
     error(1, "invalid escape \\U00110000 in quoted string")},
    {"letter after digits", "{{1x}}", error(1, "bad number syntax: \"1x\"")},
    {"field after a number", "{{3.X}}", error(1, "bad number syntax: \"3.X\"")},
    {"sign alone", "{{print - 1}}", error(1, "bad number syntax: \"-\"")},
    {"nine in an octal number", "{{09}}", error(1, "illegal number syntax: \"09\"")},
    {"prefix without digits", "{{0x}}", error(1, "illegal number syntax: \"0x\"")},
    {"double underscore", "{{1__0}}", error(1, "illegal number syntax: \"1__0\"")},
    {"trailing underscore", "{{1_}}", error(1, "illegal number syntax: \"1_\"")},
    {"underscore before the point", "{{1_.5}}", error(1, "illegal number syntax: \"1_.5\"")},
    {"hexadecimal mantissa without exponent", "{{0x1.8}}",
     error(1, "illegal number syntax: \"0x1.8\"")},
    {"exponent without digits", "{{1e}}", error(1, "illegal number syntax: \"1e\"")},
    {"integer past 64 bits", "{{9223372036854775808}}",
     error(1, "number out of range: \"9223372036854775808\"")},
    {"float past the largest", "{{1e400}}", error(1, "number out of range: \"1e400\"")},
};
INSTANTIATE_TEST_SUITE_P(Literals, RejectsTest, testing::ValuesIn(kLiterals));

TEST(NestingLimitTest, DeeperControlFails) {
  std::string text = "x\n";
  for (int i = 0; i < 10001; ++i) text += "{{if 1}}";
  base::Result<Template> loaded = parse("t.tmpl", text);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().text, error(2, "nesting too deep: more than 10000 levels"));
}

TEST(NestingLimitTest, DeeperParenthesesFail) {
  // The parentheses balance, so depth is the only fault. They are limited like constructs, with
  // the same number and message.
  std::string text = "{{" + std::string(10001, '(') + "1" + std::string(10001, ')') + "}}";
  base::Result<Template> loaded = parse("t.tmpl", text);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().text, error(1, "nesting too deep: more than 10000 levels"));
}

TEST(NestingLimitTest, RangesAndBlocksCountToo) {
  std::string text;
  // Each round opens two levels: 5000 rounds reach exactly 10000, and the range of the last round
  // goes past it. If only one of the two kinds counted, 5001 levels would pass the limit. The
  // depth error must also come before any complaint about the repeated block name.
  for (int i = 0; i < 5001; ++i) text += "{{range .}}{{block \"b\" .}}";
  base::Result<Template> loaded = parse("t.tmpl", text);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().text, error(1, "nesting too deep: more than 10000 levels"));
}

// Loading keeps nested constructs and parentheses on stacks of its own: the
// deepest nesting allowed loads on a thread with a 64 KiB stack.
TEST(NestingLimitTest, DeepestNestingLoadsOnASmallStack) {
  // Both texts are built on the ordinary stack, so that the small one is used for parsing alone.
  // Their depth is exactly 10000, the last that is accepted.
  std::string constructs;
  for (int i = 0; i < 10000; ++i) constructs += "{{with .}}";
  for (int i = 0; i < 10000; ++i) constructs += "{{end}}";
  const std::string parens = "{{" + std::string(10000, '(') + "1" + std::string(10000, ')') + "}}";
  // The outcomes are carried out of the thread in these flags and checked after it has been
  // joined. They start as false, so a parse that did not run cannot pass for a success.
  bool constructs_loaded = false;
  bool parens_loaded = false;
  // 64 KiB over 10000 levels is about 6.5 bytes a level, less than one return address, so a parser
  // that recursed for each level would overflow this stack.
  ASSERT_TRUE(stack_test::run_with_stack(std::size_t{64} * 1024, [&] {
    constructs_loaded = parse("t.tmpl", constructs).ok();
    parens_loaded = parse("t.tmpl", parens).ok();
  }));
  EXPECT_TRUE(constructs_loaded);
  EXPECT_TRUE(parens_loaded);
}

}  // namespace
}  // namespace tmpl
