// The warnings of the static checks, each with its exact finding; the
// constructs that must give no error; and load failures as findings.
#include <gtest/gtest.h>

#include <string>

#include "check_fixture.h"

namespace tmpl::checks {
namespace {

// There is no element or rendered text here, unlike in the error cases, because a warning has no
// failed rendering to be compared with.
struct WarningCase {
  const char* what;
  std::string text;
  std::size_t line;
  std::size_t column;
  std::string check;
  std::string message;
};

void PrintTo(const WarningCase& c, std::ostream* os) {
  *os << c.what;
}

class WarningsTest : public testing::TestWithParam<WarningCase> {};

// A warning marks what renders: the sample rendering succeeds.
TEST_P(WarningsTest, FoundAndTheTemplateRenders) {
  const WarningCase& c = GetParam();
  const std::vector<Finding> findings = findings_of(c.text);
  // The message is built only when the count is not 1. With the empty list ruled out there are at
  // least two findings, so findings[1] exists and shows one beyond the first.
  ASSERT_EQ(findings.size(), 1U) << (findings.empty() ? "" : describe(findings[1]));
  EXPECT_EQ(findings[0].severity, Severity::Warning);
  EXPECT_EQ(findings[0].place.line, c.line) << describe(findings[0]);
  EXPECT_EQ(findings[0].place.column, c.column) << describe(findings[0]);
  EXPECT_EQ(findings[0].check, c.check);
  EXPECT_EQ(findings[0].message, c.message);
  EXPECT_FALSE(render_failure(c.text).has_value());
}

// The place is the part to change. For printf that is the format, column 10 in `{{printf "%d"
// .Client}}`, and for an unused definition its quoted name, column 11 in the `spare` row. The
// printf messages show what the output would hold: a field appears by its type alone (`string=`),
// while a constant keeps its value (`int=2`). Each text is written to give one finding only, which
// is why the unused variable stands beside a plain `{{.Client}}`.
const WarningCase kWarnings[] = {
    {"<no value> from an absent dot", "{{define \"n\"}}{{.}}{{end}}{{template \"n\"}}", 1, 17,
     "no-value", "prints <no value>: the template is called without a value, so its dot is absent"},
    {"<no value> from a field of an absent dot",
     "{{define \"n\"}}[{{.Hostname}}]{{end}}{{template \"n\"}}", 1, 18, "no-value",
     "prints <no value>: the template is called without a value, so its dot is absent"},
    {"an if on a record", "{{if .SbcCurrent}}x{{end}}", 1, 6, "always-true",
     "condition is always true: a record (nodeData) is never empty"},
    {"an if on a list of two", "{{if .SrxData}}x{{end}}", 1, 6, "always-true",
     "condition is always true: the list ([]nodeData) always holds 2 items"},
    {"a with on a record, with an else that never runs",
     "{{with .SbcCurrent}}{{.Idx}}{{else}}none{{end}}", 1, 8, "always-true",
     "condition is always true: a record (nodeData) is never empty"},
    {"printf: a number directive for a text", "{{printf \"%d\" .Client}}", 1, 10, "printf",
     "printf's directives do not fit its arguments: the output would hold %!d(string=)"},
    {"printf: a missing argument", "{{printf \"%s-%s\" .Client}}", 1, 10, "printf",
     "printf's directives do not fit its arguments: the output would hold %!s(MISSING)"},
    {"printf: an argument too many", "{{printf \"%d\" 1 2}}", 1, 10, "printf",
     "printf's directives do not fit its arguments: the output would hold %!(EXTRA int=2)"},
    {"an address without mask of an SRX node", "{{range .SrxData}}{{.Ip6Nomask}}{{end}}", 1, 21,
     "always-empty", "Ip6Nomask is always empty in the items of SrxData"},
    {"of one SRX node", "{{(index .SrxData 1).Ip4Nomask}}", 1, 3, "always-empty",
     "Ip4Nomask is always empty in the items of SrxData"},
    {"a definition never called", "x{{define \"spare\"}}y{{end}}", 1, 11, "unused-definition",
     "template \"spare\" is defined but never called"},
    {"a variable never read", "{{$v := .Client}}{{.Client}}", 1, 3, "unused-variable",
     "variable $v is declared but never read"},
};
INSTANTIATE_TEST_SUITE_P(Warnings, WarningsTest, testing::ValuesIn(kWarnings));

// The definition is called twice, and only the second call passes nothing. The note must skip the
// first: the definition takes 26 characters and the first call 18, so the second starts at column
// 45.
TEST(WarningsTest, NoValueNamesTheCallWithoutOne) {
  const std::vector<Finding> findings =
      findings_of("{{define \"n\"}}{{.}}{{end}}{{template \"n\" 1}}{{template \"n\"}}");
  ASSERT_EQ(findings.size(), 1U);
  ASSERT_EQ(findings[0].notes.size(), 1U);
  EXPECT_EQ(findings[0].notes[0].place.column, 45U);
  EXPECT_EQ(findings[0].notes[0].message, "\"n\" is called here without a value");
}

// Constructs that must not give an error: each renders against the sample
// model, and none could fail for the kinds the model has.
struct NoErrorCase {
  const char* what;
  const char* text;
};

void PrintTo(const NoErrorCase& c, std::ostream* os) {
  *os << c.what;
}

class NoErrorTest : public testing::TestWithParam<NoErrorCase> {};

// Only errors are looked at, so a row may give warnings, and nothing is rendered here.
TEST_P(NoErrorTest, GivesNone) {
  const std::vector<Finding> errors = errors_of(GetParam().text);
  EXPECT_TRUE(errors.empty()) << describe(errors[0]);
}

// Many rows are the near neighbours of an error case and mark where the checks must hold back.
// `.Inc 1.0` is a whole number and passes where 1.5 does not, and `'a'` is an integer constant.
// `eq .Client "c" 1` may match at its first comparison and never reach the integer, whereas `eq
// .Client 1` is an error. `and nil .` and `and .Client ($x := 2)` leave open which value comes out
// or whether the declaration runs. The recursion over `abc` cuts one byte per call until the empty
// text ends it.
const NoErrorCase kNoErrors[] = {
    {"fields of the model and of a node",
     "{{.SbcCurrent.Hostname}} {{.SbcCurrent.Ip6Nomask}} {{$.Client}} {{.}}"},
    {"a correct field in a branch never taken", "{{if false}}{{.SbcCurrent.Ip6}}{{end}}"},
    {"a correct field in a branch this site does not take",
     "{{if eq .Client \"nobody\"}}{{.SbcCurrent.Ip4}}{{else}}{{.Client}}{{end}}"},
    {"with narrows the dot", "{{with .SbcCurrent}}{{.Hostname}}{{end}}"},
    {"the else of a with keeps the outer dot",
     "{{with .SbcCurrent.Ip6Nomask}}{{.}}{{else}}{{.Client}}{{end}}"},
    {"a range over an absent value",
     "{{define \"e\"}}{{range .}}x{{end}}{{end}}{{template \"e\"}}"},
    {"a method's piped value, where the receiver may be absent",
     "{{define \"d\"}}{{\"x\" | .Inc}}{{end}}{{template \"d\" (and nil .)}}"},
    {"fields and methods of an absent dot",
     "{{define \"a\"}}{{.Foo.Bar}}{{.Inc \"x\"}}{{end}}{{template \"a\"}}"},
    {"Inc of the model in a loop over nodes",
     "{{range $i, $e := .SbcData}}{{$.Inc $i}} {{$e.Idx}} {{$.Inc $e.Idx}}{{end}}"},
    {"what Inc takes", "{{.Inc (len .SbcData)}} {{.Inc 1.0}} {{.Inc 'a'}} {{1 | .Inc}}"},
    {"index and slice within the nodes",
     "{{(index .SbcData 1).Hostname}} {{slice .SrxData 1 2}} {{index .Client 0}}"},
    {"comparisons that hold",
     "{{eq .SbcCurrent (index .SbcData 0)}} {{lt .SbcCurrent.Idx 2}} {{eq .Client \"c\" 1}}"},
    {"an outer variable in an else",
     "{{$x := \"outer\"}}{{if false}}{{$x := \"inner\"}}{{$x}}{{else}}{{$x}}{{end}}"},
    {"a variable of a with's condition in its else", "{{with $v := \"\"}}a{{else}}[{{$v}}]{{end}}"},
    {"a declaration that and may skip", "{{and .Client ($x := 2)}}{{$x}}"},
    {"an assignment in a loop", "{{$n := 0}}{{range .SbcData}}{{$n = .Idx}}{{end}}{{$.Inc $n}}"},
    {"a value that break or continue may leave behind",
     "{{$x := 1}}{{range .SbcData}}{{$x = \"a\"}}{{continue}}{{$x = 2}}{{end}}{{$x.Foo}}"},
    {"a definition called with nodes only",
     "{{define \"h\"}}{{.Hostname}}{{end}}{{range .SbcData}}{{template \"h\" .}}{{end}}"
     "{{template \"h\" .SbcCurrent}}"},
    {"a recursion that ends",
     "{{define \"r\"}}{{if .}}{{len .}}{{template \"r\" slice . 1}}{{end}}{{end}}"
     "{{template \"r\" \"abc\"}}"},
    {"a block", "{{block \"b\" .Client}}<{{.}}>{{end}}"},
    {"call, which the checks cannot follow", "{{call .Client}}"},
    {"a method that fails on a value", "{{.Inc 9223372036854775807}}"},
    {"printf with a format of a field", "{{printf .Client}} {{printf \"%v\" .SbcData}}"},
    {"break and continue",
     "{{range .SbcData}}{{break}}{{end}}{{range .SrxData}}{{continue}}{{end}}"},
};
INSTANTIATE_TEST_SUITE_P(Constructs, NoErrorTest, testing::ValuesIn(kNoErrors));

// Warnings would fail this test too. The loop over SBC nodes calls `$.Inc`, since its dot is a
// node, and the SRX loop prints Ip4, because Ip6Nomask would be reported as always empty there.
TEST(CheckTemplateTest, TheExampleTemplateIsClean) {
  const std::string text =
      "hostname: {{.SbcCurrent.Hostname}}\n"
      "{{- range $i, $n := .SbcData}}\n"
      "peer{{$i}}: {{$n.Ip6Nomask}} {{$.Inc $i}}\n"
      "{{- end}}\n"
      "{{- range .SrxData}}\n"
      "srx: {{.Hostname}} {{.Ip4}}\n"
      "{{- end}}\n";
  EXPECT_TRUE(findings_of(text).empty()) << describe(findings_of(text)[0]);
}

// The text mixes findings of different checks: three unknown fields, an unused variable and a
// missing template. They must come out by place and not grouped by check or severity.
TEST(CheckTemplateTest, FindingsComeInTextOrder) {
  const std::vector<Finding> findings =
      findings_of("{{.B}}\n{{$v := 1}}{{.A}} {{template \"x\"}}\n{{.C}}");
  ASSERT_EQ(findings.size(), 5U);
  for (std::size_t i = 1; i < findings.size(); ++i) {
    // Strictly less, so two findings at the same offset would fail as well.
    EXPECT_LT(findings[i - 1].place.offset, findings[i].place.offset);
  }
}

// A template that does not load gives one error, its load failure, at the
// token that failed, with the load's own description.
struct LoadCase {
  // The description is not kept here, because the test takes it from parse().
  std::string text;
  std::size_t line;
  std::size_t column;
};

class LoadFailureTest : public testing::TestWithParam<LoadCase> {};

// Loads the text a second time by itself and compares the two results, so the finding has to
// repeat the load error word for word.
TEST_P(LoadFailureTest, IsOneFinding) {
  const LoadCase& c = GetParam();
  const std::vector<Finding> findings = findings_of(c.text);
  ASSERT_EQ(findings.size(), 1U);
  const Finding& found = findings[0];
  EXPECT_EQ(found.check, "load");
  EXPECT_EQ(found.severity, Severity::Error);
  EXPECT_EQ(found.place.line, c.line);
  EXPECT_EQ(found.place.column, c.column);
  base::Result<Template> loaded = parse("t.tmpl", c.text);
  ASSERT_FALSE(loaded.ok());
  // A load error gives the line but no column, unlike a rendering error, so the column is tested
  // on the finding alone.
  EXPECT_EQ(loaded.error().text,
            "template: t.tmpl:" + std::to_string(c.line) + ": " + found.message);
}

const LoadCase kLoadFailures[] = {
    {"{{.Foo", 1, 1},                          // unclosed action
    {"a\n  {{if}}{{end}}", 2, 7},              // missing value for if
    {"{{range .SbcData}}\n{{nope 1}}", 2, 3},  // function "nope" not defined
    {"{{$x}}", 1, 3},                          // undefined variable "$x"
    {"{{break}}", 1, 3},                       // {{break}} outside {{range}}
    {"{{if true}}{{define \"d\"}}{{end}}{{end}}", 1, 14},
    {"x{{/* open", 1, 2},  // unclosed comment
};
INSTANTIATE_TEST_SUITE_P(Load, LoadFailureTest, testing::ValuesIn(kLoadFailures));

}  // namespace
}  // namespace tmpl::checks
