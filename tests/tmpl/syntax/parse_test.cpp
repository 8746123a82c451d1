// Templates that must load, each with the tree it must give, written back in
// canonical form: main template first, then every definition by name.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tmpl/detail/template_set.h"
#include "tmpl/detail/writer.h"
#include "tmpl/template.h"

namespace tmpl {
namespace {

// Flattens a loaded template to one string by running the text kept in its set through
// canonical_form under the same name. A main body {{$x}} with a definition d holding D comes back
// as "{{$x}}|define d:D".
std::string written_back(const Template& loaded) {
  base::Result<std::map<std::string, std::string>> form =
      detail::canonical_form(loaded.name(), loaded.set().text);
  // A failure becomes ordinary text, so the caller's comparison fails and shows the reason instead
  // of reading a value that is not there.
  if (!form) return "load: " + form.error().text;
  // at() throws when the key is missing, so the form must hold an entry for the main template even
  // when its body is empty, as in the "empty file" case.
  std::string out = form.value().at(loaded.name());
  // std::map iterates in key order, so expected trees list definitions sorted by name, whatever
  // their order in the source. The main name is skipped because its body already opens the string.
  for (const auto& [name, body] : form.value()) {
    if (name != loaded.name()) out += "|define " + name + ":" + body;
  }
  return out;
}

// One row of the tables below: text is what gets parsed, tree is the exact string written_back
// must return, and what only labels the row in test output.
struct LoadCase {
  const char* what;
  std::string text;
  std::string tree;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LoadCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.what;
}

class LoadsTest : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadsTest, GivesTree) {
  // The name matters: the row in kTemplates that defines "t.tmpl" works only because the file is
  // parsed under that same name.
  base::Result<Template> loaded = parse("t.tmpl", GetParam().text);
  // ASSERT leaves the test here on failure, so value() below is reached only with a loaded
  // template. The streamed error() is evaluated only when the check fails.
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  EXPECT_EQ(written_back(loaded.value()), GetParam().tree);
}

const LoadCase kTextAndTrim[] = {
    {"empty file", "", ""},
    {"text only, byte for byte", "a: 1\r\n\tb: {x}\n", "a: 1\r\n\tb: {x}\n"},
    {"single braces are text", "{ } }} {", "{ } }} {"},
    {"dot", "{{.}}", "{{.}}"},
    {"blanks inside an action", "{{  .SbcCurrent.Ip6  }}", "{{.SbcCurrent.Ip6}}"},
    {"newlines inside an action", "{{print\n1\n2}}", "{{print 1 2}}"},
    {"trim both sides", "a \t\r\n {{- .X -}} \n b", "a{{.X}}b"},
    {"trim left only", "a \n{{- .X}} b", "a{{.X}} b"},
    {"trim right only", "a {{.X -}}\n\n b", "a {{.X}}b"},
    {"trim marker with a newline", "a {{-\n.X\n-}} b", "a{{.X}}b"},
    {"trim everything to the next action", "{{.X -}}  \n{{.Y}}", "{{.X}}{{.Y}}"},
    {"trim stops at other text", "x {{.X -}} y {{- .Y}}", "x {{.X}}y{{.Y}}"},
    {"trim removes text that is only white space", "\n {{- .X}} \n\t{{- .Y}}", "{{.X}}{{.Y}}"},
    {"dash without blank is a number", "a {{-3}} b", "a {{-3}} b"},
    {"dash before closing without blank", "{{3 -3}}", "{{3 -3}}"},
    {"comment", "a{{/* note */}}b", "ab"},
    {"comment over lines", "a{{/* one\ntwo\n*/}}b", "ab"},
    {"comment with trim markers", "a \n{{- /* note */ -}}\n b", "ab"},
    {"comment trimming the right only", "a {{/* note */ -}} b", "a b"},
    {"comment end, line feed or tab, trim marker", "a{{/* c */\n-}}\n b{{/* d */\t-}} c", "abc"},
    {"comments do not nest", "{{/* a /* b */}}c", "c"},
    {"trim after a comment does not leak", "{{.X -}}{{/* c */}}  y", "{{.X}}  y"},
};
INSTANTIATE_TEST_SUITE_P(TextAndTrim, LoadsTest, testing::ValuesIn(kTextAndTrim));

// Loading checks form, not meaning: unknown fields, a call on a number and a lone argument for
// slice all pass here. Constants keep their spelling, so 0x1F is not rewritten as 31 and a raw
// text keeps its backquotes. Only spacing is normalised, as when if(1) comes back as if (1).
const LoadCase kOperands[] = {
    {"field chain", "{{.SbcCurrent.Hostname}}", "{{.SbcCurrent.Hostname}}"},
    {"misspelt field loads", "{{.SbcCurrent.IP6}}", "{{.SbcCurrent.IP6}}"},
    {"keyword as field name", "{{.if.range}}", "{{.if.range}}"},
    {"dollar", "{{$}} {{$.Client}}", "{{$}} {{$.Client}}"},
    {"chain on a parenthesised pipeline", "{{(.SbcCurrent).Ip6}}", "{{(.SbcCurrent).Ip6}}"},
    {"chain on a function result", "{{(index .SbcData 0).Hostname}}",
     "{{(index .SbcData 0).Hostname}}"},
    {"method with arguments", "{{.Inc 1}} {{$.Inc $}}", "{{.Inc 1}} {{$.Inc $}}"},
    {"pipes", "{{.X | printf \"%d\" | print}}", "{{.X | printf \"%d\" | print}}"},
    {"piped into a method", "{{1 | .Inc}}", "{{1 | .Inc}}"},
    {"nested parentheses", "{{print (len (slice .L 1))}}", "{{print (len (slice .L 1))}}"},
    {"parenthesis right after a keyword", "{{if(1)}}x{{end}}", "{{if (1)}}x{{end}}"},
    {"every built-in", "{{and 1}}{{call 1}}{{html 1}}{{index 1}}{{slice 1}}{{js 1}}{{len 1}}",
     "{{and 1}}{{call 1}}{{html 1}}{{index 1}}{{slice 1}}{{js 1}}{{len 1}}"},
    {"every built-in, continued",
     "{{not 1}}{{or 1}}{{print 1}}{{printf 1}}{{println 1}}{{urlquery 1}}",
     "{{not 1}}{{or 1}}{{print 1}}{{printf 1}}{{println 1}}{{urlquery 1}}"},
    {"comparison built-ins", "{{eq 1 2}}{{ge 1 2}}{{gt 1 2}}{{le 1 2}}{{lt 1 2}}{{ne 1 2}}",
     "{{eq 1 2}}{{ge 1 2}}{{gt 1 2}}{{le 1 2}}{{lt 1 2}}{{ne 1 2}}"},
    {"a function name as an argument", "{{print len}}", "{{print len}}"},
    {"constants", "{{true}} {{false}} {{nil}}", "{{true}} {{false}} {{nil}}"},
    {"numbers as written",
     "{{42}}{{-7}}{{+7}}{{0x1F}}{{0o17}}{{017}}{{0b101}}{{1_000}}{{1.5}}{{1e3}}{{.5}}{{0x1p-2}}",
     "{{42}}{{-7}}{{+7}}{{0x1F}}{{0o17}}{{017}}{{0b101}}{{1_000}}{{1.5}}{{1e3}}{{.5}}{{0x1p-2}}"},
    {"character constants", "{{'a'}}{{'\\n'}}{{'\\x41'}}{{'\\u00e9'}}{{'é'}}{{'\\''}}",
     "{{'a'}}{{'\\n'}}{{'\\x41'}}{{'\\u00e9'}}{{'é'}}{{'\\''}}"},
    {"quoted texts as written", R"({{"a\tb\"c\\"}}{{"\101\x41\u00e9\U0001F600"}})",
     R"({{"a\tb\"c\\"}}{{"\101\x41\u00e9\U0001F600"}})"},
    {"raw text over lines", "{{`a\nb\\n`}}", "{{`a\nb\\n`}}"},
    {"empty texts", "{{``}} {{\"\"}}", "{{``}} {{\"\"}}"},
};
INSTANTIATE_TEST_SUITE_P(Operands, LoadsTest, testing::ValuesIn(kOperands));

// Assigning with = to a name that was not declared loads, and the name can be read afterwards. A
// declaration in an if, in its condition or its body, is still visible in the else branch. A
// definition has its own variables, so $x inside d and $x outside it do not disturb each other.
const LoadCase kVariables[] = {
    {"declare then read", "{{$x := .A}}{{$x}}{{$x.B}}", "{{$x := .A}}{{$x}}{{$x.B}}"},
    {"assign to a declared variable", "{{$x := 1}}{{$x = 2}}", "{{$x := 1}}{{$x = 2}}"},
    {"assign to an undeclared variable loads", "{{$y = 2}}{{$y}}", "{{$y = 2}}{{$y}}"},
    {"range assigning to undeclared variables loads", "{{range $i, $e = .L}}{{$i}}{{$e}}{{end}}",
     "{{range $i, $e = .L}}{{$i}}{{$e}}{{end}}"},
    {"if declaration visible in its else", "{{if $x := .A}}{{$x}}{{else}}{{$x}}{{end}}",
     "{{if $x := .A}}{{$x}}{{else}}{{$x}}{{end}}"},
    {"body declaration visible in the else branch", "{{if .A}}{{$x := 1}}{{else}}{{$x}}{{end}}",
     "{{if .A}}{{$x := 1}}{{else}}{{$x}}{{end}}"},
    {"outer variable read inside a range", "{{$n := 1}}{{range .L}}{{$n}}{{end}}",
     "{{$n := 1}}{{range .L}}{{$n}}{{end}}"},
    {"redeclared name", "{{$x := 1}}{{$x := 2}}{{$x}}", "{{$x := 1}}{{$x := 2}}{{$x}}"},
    {"declared in parentheses", "{{print ($x := 1) $x}}", "{{print ($x := 1) $x}}"},
    {"variable of the same name outside a definition",
     "{{$x := 1}}{{define \"d\"}}{{$x := 2}}{{$x}}{{end}}{{$x}}",
     "{{$x := 1}}{{$x}}|define d:{{$x := 2}}{{$x}}"},
};
INSTANTIATE_TEST_SUITE_P(Variables, LoadsTest, testing::ValuesIn(kVariables));

// An else-if chain is written back flat, with one end for the whole chain. The else branch of a
// range is outside that range's loop, so a break there needs an enclosing range. A block's body is
// moved to a definition, and the range around it must still accept a break after the block has
// closed.
const LoadCase kControl[] = {
    {"if", "{{if .A}}a{{end}}", "{{if .A}}a{{end}}"},
    {"if else", "{{if .A}}a{{else}}b{{end}}", "{{if .A}}a{{else}}b{{end}}"},
    {"else if chain", "{{if .A}}a{{else if .B}}b{{else if .C}}c{{else}}d{{end}}",
     "{{if .A}}a{{else if .B}}b{{else if .C}}c{{else}}d{{end}}"},
    {"with", "{{with .A}}{{.}}{{end}}", "{{with .A}}{{.}}{{end}}"},
    {"else with chain", "{{with .A}}a{{else with .B}}b{{else}}c{{end}}",
     "{{with .A}}a{{else with .B}}b{{else}}c{{end}}"},
    {"with declaring", "{{with $v := .A}}{{$v}}{{end}}", "{{with $v := .A}}{{$v}}{{end}}"},
    {"range", "{{range .L}}{{.}}{{end}}", "{{range .L}}{{.}}{{end}}"},
    {"range with element", "{{range $e := .L}}{{$e}}{{end}}", "{{range $e := .L}}{{$e}}{{end}}"},
    {"range with position and element", "{{range $i, $e := .L}}{{$i}}{{$e}}{{else}}-{{end}}",
     "{{range $i, $e := .L}}{{$i}}{{$e}}{{else}}-{{end}}"},
    {"break and continue", "{{range .L}}{{break}}{{continue}}{{end}}",
     "{{range .L}}{{break}}{{continue}}{{end}}"},
    {"break inside if inside range",
     "{{range .L}}{{if .}}{{break}}{{else}}{{continue}}{{end}}{{end}}",
     "{{range .L}}{{if .}}{{break}}{{else}}{{continue}}{{end}}{{end}}"},
    {"break in an inner else belongs to the outer loop",
     "{{range .A}}{{range .B}}x{{else}}{{break}}{{end}}{{end}}",
     "{{range .A}}{{range .B}}x{{else}}{{break}}{{end}}{{end}}"},
    {"break after a block inside a range", "{{range .}}{{block \"b\" .}}{{end}}{{break}}{{end}}",
     "{{range .}}{{template \"b\" .}}{{break}}{{end}}|define b:"},
    {"trim markers on keywords", "a {{- if .A -}} b {{- end -}} c", "a{{if .A}}b{{end}}c"},
};
INSTANTIATE_TEST_SUITE_P(Control, LoadsTest, testing::ValuesIn(kControl));

// A block leaves a call in its place and a definition under its name. A body of only white space
// counts as empty: it gives way to a later definition and never replaces a filled one. The same
// holds for the main template, so a file with nothing but blanks around a definition of its own
// name takes that body. Text around other definitions is kept untrimmed: "a\n" and "\nb" join as
// "a\n\nb".
const LoadCase kTemplates[] = {
    {"define and call", "{{define \"a\"}}A{{.}}{{end}}{{template \"a\"}}{{template \"a\" .X}}",
     "{{template \"a\"}}{{template \"a\" .X}}|define a:A{{.}}"},
    {"raw name", "{{define `a b`}}A{{end}}{{template `a b`}}", "{{template \"a b\"}}|define a b:A"},
    {"call of an undefined name loads", "{{template \"nowhere\"}}", "{{template \"nowhere\"}}"},
    {"block defines and calls", "x{{block \"b\" .Y}}B{{.}}{{end}}y",
     "x{{template \"b\" .Y}}y|define b:B{{.}}"},
    {"block inside if", "{{if .}}{{block \"b\" .}}B{{end}}{{end}}",
     "{{if .}}{{template \"b\" .}}{{end}}|define b:B"},
    {"block inside range may hold its own range",
     "{{range .}}{{block \"b\" .}}{{range .}}{{break}}{{end}}{{end}}{{end}}",
     "{{range .}}{{template \"b\" .}}{{end}}|define b:{{range .}}{{break}}{{end}}"},
    {"empty definition is replaced", "{{define \"a\"}} {{end}}{{define \"a\"}}A{{end}}",
     "|define a:A"},
    {"empty definition does not replace", "{{define \"a\"}}A{{end}}{{define \"a\"}}\n{{end}}",
     "|define a:A"},
    {"definition named after the file stands for an empty main",
     "\n{{define \"t.tmpl\"}}own{{end}}\n", "own"},
    {"text around definitions stays in the main template", "a\n{{define \"d\"}}D{{end}}\nb",
     "a\n\nb|define d:D"},
};
INSTANTIATE_TEST_SUITE_P(Templates, LoadsTest, testing::ValuesIn(kTemplates));

// Checks the deepest nesting that must still load, first with control constructs and then with
// parentheses, since both are bounded.
TEST(NestingTest, LoadsAtTheLimit) {
  constexpr int kDepth = 10000;
  std::string text;
  // Opening all the ifs before the first end keeps 10000 of them open at once; pairs written side
  // by side would reach a depth of only one.
  for (int i = 0; i < kDepth; ++i) text += "{{if 1}}";
  for (int i = 0; i < kDepth; ++i) text += "{{end}}";
  EXPECT_TRUE(parse("deep.tmpl", text).ok());

  // The same depth inside a single action: 10000 parentheses around the constant 1.
  std::string parens =
      "{{print " + std::string(kDepth, '(') + "1" + std::string(kDepth, ')') + "}}";
  EXPECT_TRUE(parse("deep.tmpl", parens).ok());
}

// A chain with 50000 else-if branches is closed by a single end, five times the depth used above.
// It would fail if each branch were counted as an if nested in the previous one.
TEST(NestingTest, LongElseIfChainsDoNotNest) {
  std::string text = "{{if 0}}";
  for (int i = 0; i < 50000; ++i) text += "{{else if 0}}";
  text += "{{end}}";
  EXPECT_TRUE(parse("chain.tmpl", text).ok());
}

// Only what is open counts: constructs and parentheses that follow one
// another, more than the bound of them, load.
TEST(NestingTest, ClosedConstructsDoNotCount) {
  // Each construct gets its own text, so a depth count that is not lowered when one kind closes
  // fails for that kind alone, and the message names it. The block rows define "b" again and
  // again, which loads because the bodies are empty.
  for (const char* construct :
       {"{{if 1}}{{end}}", "{{with 1}}{{end}}", "{{range .}}{{end}}", "{{block \"b\" .}}{{end}}",
        "{{print (1) (1)}}", "{{range .}}{{else}}{{end}}"}) {
    std::string text;
    // 10001 copies is one more than the depth that LoadsAtTheLimit accepts.
    for (int i = 0; i < 10001; ++i) text += construct;
    base::Result<Template> loaded = parse("siblings.tmpl", text);
    EXPECT_TRUE(loaded.ok()) << construct << ": " << loaded.error().text;
  }
}

}  // namespace
}  // namespace tmpl
