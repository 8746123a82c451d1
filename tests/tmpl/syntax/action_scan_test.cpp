// Actions that print a lone term ({{.Name}}, {{.A.B}}, {{$x}}, {{$x.A}},
// {{.}}) are read in one scan of their text rather than token by token. Both
// ways must compile to the same code and fail with the same text, whatever
// blanks, trim markers, names and scopes surround them; the other actions
// around them are there to show that the scan takes no more than it should.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "tmpl/detail/action_scanner.h"
#include "tmpl/detail/compiler.h"
#include "tmpl/detail/disassemble.h"
#include "tmpl/detail/lexer.h"
#include "tmpl/detail/template_set.h"

namespace tmpl::detail {
namespace {

// Everything a load gives, as a listing: the error, or the definitions, the
// code, the pool and the variable links.
std::string compiled(const std::string& text, bool scan) {
  // The flag changes only how actions are read; the template name and text stay the same, so a
  // difference between two listings comes from the reading. The name matters to the cases too: a
  // row that defines "t.tmpl" defines the very template being loaded.
  base::Result<std::shared_ptr<const TemplateSet>> loaded = build_template_set(
      "t.tmpl", text, scan ? ActionReading::OneScan : ActionReading::TokenByToken);
  // A failed load becomes text as well, so templates that must not load go through the same
  // comparison as the others, and a changed message or position in it shows as a difference.
  if (!loaded) return "error: " + loaded.error().text;
  return disassemble(*loaded.value());
}

// Builds the deeply nested templates of the table's last rows, which would be unreadable written
// out; zero times gives an empty text.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

struct ScanCase {
  const char* what;
  std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScanCase. It prints the label alone, which keeps the nested rows, up to 190,000 bytes long, out
// of the parameter's printed value.
void PrintTo(const ScanCase& c, std::ostream* os) {
  *os << c.what;
}

class ActionScanTest : public testing::TestWithParam<ScanCase> {};

// Checks agreement, not correctness: a row passes when both readings give the same listing or the
// same error, so no expected output is kept here. A mistake common to both readings would go
// unseen, as would a scan that refused everything, which is why the table of taken actions further
// down exists.
TEST_P(ActionScanTest, CompilesAsTokenByToken) {
  const std::string& text = GetParam().text;
  EXPECT_EQ(compiled(text, true), compiled(text, false)) << text;
}

// The first rows centre on lone terms and their near misses; those after "Other actions" cover the
// rest of the syntax. A row needs no expected result, so a malformed template is as good a case as
// a valid one. In the UTF-8 row the hex escapes end where a non-hex character follows, as the t
// after \xa9 does; a letter from a to f there would be read as part of the escape. The last two
// rows nest 10001 and 10000 deep, either side of the nesting bound they are named for, so their
// counts must follow that bound.
const ScanCase kCases[] = {
    {"dot", "a{{.}}b"},
    {"field", "{{.Name}}"},
    {"field chain", "{{.A.B.C}}\n{{.A.B}}"},
    {"names with digits, underscores and UTF-8", "{{._a1.b_2.\xc3\xa9t\xc3\xa9}}"},
    {"blanks around", "{{ .A }}{{\t.B\n}}{{\r\n.C\r\n}}"},
    {"trim markers", "a \n{{- .A -}}\n b {{.B -}} c {{- .C}}"},
    {"trim marker after several blanks", "{{.A  \n -}} x"},
    {"trim marker on a new line", "a {{-\n.X\n-}} b"},
    {"variable", "{{$x := 1}}{{$x}}{{$}}"},
    {"variable chain", "{{$x := .}}{{$x.A.B}}{{$.A}}"},
    {"dot in a range and a with", "{{range .L}}{{.}}{{.A}}{{end}}{{with .W}}{{.}}{{end}}"},
    {"range variables", "{{range $i, $e := .L}}{{$i}}{{$e.Name}}{{end}}"},
    {"variables hidden in nested scopes",
     "{{$x := 1}}{{if .C}}{{$x := 2}}{{$x}}{{end}}{{$x}}{{range .L}}{{$x}}{{end}}"},
    {"in a definition", "{{define \"d\"}}{{.A}}{{$}}{{end}}{{template \"d\" .}}"},
    {"a definition of one chain is not empty",
     "{{define \"d\"}}{{.A}}{{end}}{{define \"d\"}}x{{end}}"},
    {"a main template of one chain is not empty", "{{define \"t.tmpl\"}}x{{end}} {{$}} "},
    {"in a block", "{{block \"b\" .}}{{.A.B}}{{end}}"},
    {"more than a chain", "{{.A .B}}{{.A | print}}{{.A}}{{(.A).B}}{{.A.B 1}}"},
    {"a dot that ends a chain", "{{.A.}}"},
    {"two dots", "{{..A}}"},
    {"a number after a name", "{{.A.1}}"},
    {"a number", "{{.5}}"},
    {"dash without blank", "{{.A-}}"},
    {"dash with blank but no delimiter", "{{.A - }}"},
    {"undefined variable", "a\n{{$nope}}"},
    {"undefined variable with a chain", "{{$nope.A}}"},
    {"variable declared in a scope that ended", "{{if 1}}{{$x := 1}}{{end}}{{$x}}"},
    {"unclosed action", "{{.A"},
    {"unclosed action after blanks", "{{.A  "},
    {"one closing brace", "{{.A}"},
    {"comment next to a chain", "{{/* c */}}{{.A}}{{- /* d */ -}}{{.B}}"},
    {"text that looks like an action", "{ {.A}} {{.A}}}"},
    {"assignment after a variable", "{{$x := 1}}{{$x = 2}}{{$x}}"},
    {"keyword after the chain", "{{.A end}}"},
    {"a chain in a pipeline after else", "{{if .A}}{{.A}}{{else}}{{.B}}{{end}}"},
    // Other actions.
    {"functions and arguments", "{{printf \"%s-%03d\" .A 7}}{{len .L}}{{eq .A 1 2}}{{not true}}"},
    {"a method with arguments", "{{.M 1 \"a\" .B $}}{{$.M .A}}{{$x := .}}{{$x.M 2}}"},
    {"pipelines", "{{.A | printf \"%v\" | len}}{{1 | print}}{{.A | .M}}{{$ | print}}"},
    {"a constant after a pipe sign", "{{.A | 1}}"},
    {"the dot after a pipe sign", "{{.A | .}}"},
    {"a text after a pipe sign", "{{.A | \"x\"}}"},
    {"a missing command after a pipe sign", "{{.A | }}"},
    {"a pipe sign first", "{{| .A}}"},
    {"an undefined function", "{{nope .A}}"},
    {"an undefined function in an if", "{{if nope}}x{{end}}"},
    {"an undefined variable in a range", "{{range $nope}}x{{end}}"},
    {"numbers", "{{print 1 -2 +3 007 0 10}}{{print 08}}"},
    {"numbers in other forms", "{{print 1.5 0x1F 1e3 1_000 'a'}}"},
    {"texts with escapes and raw texts", "{{print \"a\\tb\" `c`}}"},
    {"booleans and nil", "{{print true false}}{{print nil}}{{nil}}"},
    {"declarations", "{{$x := 1}}{{$y := $x}}{{$x = 2}}{{$x}}{{$y}}{{$x := $x}}"},
    {"declarations without blanks", "{{$x:=1}}{{$x=.A}}{{$x}}"},
    {"too many declarations", "{{$x, $y := 1}}"},
    {"an assignment of an undeclared variable", "{{$nope = 1}}"},
    {"if, else if, else with, else",
     "{{if .A}}a{{else if eq .B 1}}b{{else with .C}}{{.}}{{else}}d{{end}}"},
    {"with and else", "{{with $x := .A}}{{$x}}{{else}}none{{end}}"},
    {"a second else", "{{if .A}}a{{else}}b{{else}}c{{end}}"},
    {"else if after else", "{{if .A}}a{{else}}b{{else if .C}}c{{end}}"},
    {"else outside a construct", "{{else}}"},
    {"end outside a construct", "x{{end}}"},
    {"end with more", "{{if 1}}{{end .A}}"},
    {"ranges and their variables",
     "{{range $i, $e := .L}}{{$i}}{{$e.A}}{{end}}{{range $e := .L}}{{$e}}{{else}}no{{end}}"},
    {"a range over a pipeline", "{{range .L | print}}{{.}}{{end}}"},
    {"range variables assigned", "{{$i := 0}}{{$e := 0}}{{range $i, $e = .L}}{{end}}{{$i}}"},
    {"three range variables", "{{range $a, $b, $c := .L}}{{end}}"},
    {"break and continue", "{{range .L}}{{if .A}}{{break}}{{end}}{{continue}}{{end}}"},
    {"break outside a range", "{{if 1}}{{break}}{{end}}"},
    {"continue in a range's else", "{{range .L}}{{else}}{{continue}}{{end}}"},
    {"templates and definitions",
     "{{define \"a\"}}{{.}}{{end}}{{template \"a\"}}{{template \"a\" .B}}{{template \"b\" 1}}"},
    {"a definition after text", "x{{define \"a\"}}1{{end}}{{define \"a\"}}2{{end}}"},
    {"a definition inside a construct", "{{if 1}}{{define \"a\"}}{{end}}{{end}}"},
    {"an empty definition and its replacement",
     "{{define \"a\"}} {{end}}{{define \"a\"}}x{{end}}{{template \"a\"}}"},
    {"a block", "{{block \"b\" .}}{{.A}}{{end}}"},
    {"a name without quotes", "{{template a}}"},
    {"a name with an escape", "{{template \"a\\x41\"}}{{define \"a\\x41\"}}{{end}}"},
    {"parentheses", "{{print (len .L) (.A).B}}{{(.A)}}"},
    {"blanks and trim markers around keywords",
     "a {{- if .A -}} b {{- else -}} c {{- end -}} d {{ range .L }} {{ end }}"},
    {"keywords without blanks", "{{if.A}}x{{end}}{{template\"t\".}}{{range.L}}{{end}}"},
    {"an operand right after another", "{{print .A.B\"c\"}}{{print 1.A}}{{print $x$y}}"},
    {"a constant with field names", "{{print \"a\".B}}{{print true.B}}{{len.A}}"},
    {"a keyword as an operand", "{{print if}}{{print end}}{{if end}}{{end}}"},
    {"many operands and commands",
     "{{print 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17}}{{. | print | print | print | print | "
     "print | print | print | print}}"},
    {"an unclosed action after a keyword", "{{if .A"},
    {"an unterminated text", "{{print \"a}}"},
    {"a text over two lines", "{{print \"a\nb\"}}"},
    {"a colon without equals", "{{$x : 1}}"},
    {"ifs nested past the bound", repeat("{{if 1}}", 10001)},
    {"ranges nested to the bound", repeat("{{range .L}}", 10000) + repeat("{{end}}", 10000)},
};
// The generated test names end in the row's index, so the "dot" row is number 0, and a row
// inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Actions, ActionScanTest, testing::ValuesIn(kCases));

// Which actions the scan takes: the cases above would compare the token by
// token way with itself if it took none.
struct Scanned {
  const char* action;  // after its opening delimiter
  // What scan_lone_term must return: true when the whole action is one lone term up to its closing
  // delimiter, false when it must be left to the token by token reading.
  bool taken;
};

TEST(ActionScannerTest, TakesOnlyWhatItFullyReads) {
  // Refusal is expected as soon as anything but blanks, a trim marker and the closing delimiter
  // follows the term. For example, ".A .B" has a second operand, ".A-" has a dash with no blank
  // before it, ".A}" has one brace too few, and "$x := 1" starts like a variable but goes on as a
  // declaration. " -" holds no term at all, and "nil" starts with neither a dot nor a dollar sign.
  const Scanned cases[] = {
      {".}}", true},         {".A.B}}", true},      {" $x.A -}}", true},  {"$}}", true},
      {"\t.A\n}}", true},    {"$x.A.B}}", true},    {".A .B}}", false},   {".A|print}}", false},
      {"print .A}}", false}, {".A.}}", false},      {"..A}}", false},     {".1}}", false},
      {".A.1}}", false},     {".A-}}", false},      {"(.A)}}", false},    {".A", false},
      {".A}", false},        {" -}}", false},       {"\"a\"}}", false},   {"-3}}", false},
      {"if .A}}", false},    {"end}}", false},      {"$x := 1}}", false}, {"$x = 1}}", false},
      {"nil}}", false},      {" /* c */}}", false},
  };
  for (const Scanned& c : cases) {
    const std::string text = std::string("{{") + c.action;
    Lexer lexer(text);
    // The opening delimiter has to be consumed first, so that position() stands at the row's own
    // text when the scan starts. ASSERT ends the whole test here, since a scan from another place
    // would say nothing about the row.
    ASSERT_EQ(lexer.next().kind, TokenKind::LeftDelim);
    // A fresh result for each row keeps anything from an earlier scan out of this one. Its
    // contents are not looked at here; the comparison of listings above covers what the scan
    // reads.
    ScannedAction action;
    // EXPECT lets the remaining rows run after a mismatch, so one run shows every action whose
    // treatment changed.
    EXPECT_EQ(scan_lone_term(text, lexer.position(), action), c.taken) << c.action;
  }
}

}  // namespace
}  // namespace tmpl::detail
