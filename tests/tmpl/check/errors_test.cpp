// Each error the static checks give, with its exact finding; and the same
// template rendered against the sample model, which fails at the same line
// and column (the checks count columns from 1) with the same description:
// the checks and a real run never disagree.
#include <gtest/gtest.h>

#include <string>

#include "check_fixture.h"

namespace tmpl::checks {
namespace {

// One template that must give exactly one error. Line and column are those of the checks, both
// counted from 1. The element serves twice: as the text that the rendering names and, by its size,
// as the length of the finding. An empty `rendered` means that both sides must use the same
// description.
struct ErrorCase {
  const char* what;
  std::string text;
  std::size_t line;
  std::size_t column;
  std::string check;
  std::string message;
  std::string element;  // as the rendering writes it back
  // What the rendering says, when it tells more than the checks can (a
  // range over a value that no constant gives).
  std::string rendered{};
  // Another name is needed just where the failure lies inside a definition, as in kDefinitions:
  // the rendering then names the definition that was running.
  std::string executing = "t.tmpl";
};

// GoogleTest finds this overload by the type's namespace, so a failed case shows its short
// sentence instead of a dump of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.what;
}

class ErrorsTest : public testing::TestWithParam<ErrorCase> {};

// Runs the checks on the case's text and then renders the same text with the sample model. Both
// must stop at the same element, so a change to either side that moves a place or rewords a
// description breaks the case until the other side follows.
TEST_P(ErrorsTest, FoundWhereTheRenderingFails) {
  const ErrorCase& c = GetParam();
  const std::vector<Finding> errors = errors_of(c.text);
  // The message is built only when the size is wrong, and that may mean no error at all, so the
  // empty list is ruled out before errors[0] is read.
  ASSERT_EQ(errors.size(), 1U) << (errors.empty() ? "" : describe(errors[0]));
  const Finding& found = errors[0];
  EXPECT_EQ(found.place.line, c.line) << describe(found);
  EXPECT_EQ(found.place.column, c.column) << describe(found);
  EXPECT_EQ(found.check, c.check);
  EXPECT_EQ(found.message, c.message);
  // The finding covers the whole element and not just the name that is wrong: for `(index .SrxData
  // 1).Ip7` that is 22 characters, though Ip7 alone is at fault.
  EXPECT_EQ(found.length, c.element.size());

  const std::optional<RenderFailure> failure = render_failure(c.text);
  ASSERT_TRUE(failure.has_value()) << "the rendering succeeds";
  EXPECT_EQ(failure->line, c.line);
  // A rendering error counts columns from 0: in `x{{.SbcCurrent.IP6}}y` three characters come
  // before the dot, so the rendering says 3 and the checks say 4.
  EXPECT_EQ(failure->column + 1, c.column);
  EXPECT_EQ(failure->element, c.element);
  EXPECT_EQ(failure->description, c.rendered.empty() ? c.message : c.rendered);
  EXPECT_EQ(failure->executing, c.executing);
}

// Each place is the start of the whole chain, not of the failing field. In `{{$x := 1}}{{$x.Y}}`
// the declaration takes 11 characters and the next braces 2, so `$x.Y` is reported at column 14.
// The type in the message is that of the value just before the missing field: string for
// `.Client.Length`, and the list type for `.SbcData.Hostname`, because a list has no fields of its
// items.
const ErrorCase kFields[] = {
    {"a field spelt in another case", "x{{.SbcCurrent.IP6}}y", 1, 4, "field",
     "can't evaluate field IP6 in type nodeData", ".SbcCurrent.IP6"},
    {"a field the model lacks, on a later line", "a\nbc {{.Bad}}", 2, 6, "field",
     "can't evaluate field Bad in type psapData", ".Bad"},
    {"a field of a text", "{{.Client.Length}}", 1, 3, "field",
     "can't evaluate field Length in type string", ".Client.Length"},
    {"a field of a list", "{{.SbcData.Hostname}}", 1, 3, "field",
     "can't evaluate field Hostname in type []nodeData", ".SbcData.Hostname"},
    {"a field of an integer variable", "{{$x := 1}}{{$x.Y}}", 1, 14, "field",
     "can't evaluate field Y in type int", "$x.Y"},
    {"a field of an item of a list", "{{(index .SrxData 1).Ip7}}", 1, 3, "field",
     "can't evaluate field Ip7 in type nodeData", "(index .SrxData 1).Ip7"},
    {"Inc reached on a node", "{{range .SbcData}}{{.Inc 1}}{{end}}", 1, 21, "field",
     "can't evaluate field Inc in type nodeData", ".Inc"},
    {"a field of the model where with narrowed the dot to a node",
     "{{with .SbcCurrent}}{{.Client}}{{end}}", 1, 23, "field",
     "can't evaluate field Client in type nodeData", ".Client"},
    {"a field of a variable that holds a node", "{{$n := .SbcCurrent}}{{$n.Hostnme}}", 1, 24,
     "field", "can't evaluate field Hostnme in type nodeData", "$n.Hostnme"},
};
// The first word becomes part of the test names, so each table given to ErrorsTest needs a word of
// its own.
INSTANTIATE_TEST_SUITE_P(Fields, ErrorsTest, testing::ValuesIn(kFields));

// A piped value counts as one more argument, so `1 | .Inc 2` gives two where one is wanted. The
// wording depends on how the argument is written: a constant is quoted as it stands (`found 1.5`),
// while a field, a piped value or a call result is named by its type (`got string`). The place
// moves as well: a wrong argument is marked itself, but a wrong piped value is marked at the
// method that takes it, as in `{{"x" | .Inc}}`, column 9.
const ErrorCase kInc[] = {
    {"no argument", "a{{.Inc}}", 1, 4, "arguments", "wrong number of args for Inc: want 1 got 0",
     ".Inc"},
    {"two arguments", "{{.Inc 1 2}}", 1, 3, "arguments",
     "wrong number of args for Inc: want 1 got 2", ".Inc"},
    {"an argument and a piped value", "{{1 | .Inc 2}}", 1, 7, "arguments",
     "wrong number of args for Inc: want 1 got 2", ".Inc"},
    {"as an argument, called without its own", "{{print .Inc}}", 1, 9, "arguments",
     "wrong number of args for Inc: want 1 got 0", ".Inc"},
    {"a field given arguments", "{{.Client 1}}", 1, 3, "arguments",
     "Client is not a method but has arguments", ".Client"},
    {"a text constant", "{{.Inc \"x\"}}", 1, 8, "argument-type", "expected integer; found \"x\"",
     "\"x\""},
    {"a fractional constant", "{{.Inc 1.5}}", 1, 8, "argument-type", "expected integer; found 1.5",
     "1.5"},
    {"a boolean constant", "{{.Inc true}}", 1, 8, "argument-type", "expected integer; found true",
     "true"},
    {"nil", "{{.Inc nil}}", 1, 8, "argument-type", "cannot assign nil to int", "nil"},
    {"a text field", "{{.Inc .Client}}", 1, 8, "argument-type",
     "wrong type for value; expected int; got string", ".Client"},
    {"a piped text", "{{\"x\" | .Inc}}", 1, 9, "argument-type",
     "wrong type for value; expected int; got string", ".Inc"},
    {"a byte of a text", "{{.Inc (index .Client 0)}}", 1, 8, "argument-type",
     "wrong type for value; expected int; got uint8", "(index .Client 0)"},
};
INSTANTIATE_TEST_SUITE_P(Inc, ErrorsTest, testing::ValuesIn(kInc));

// Where the checks know only the type, their message names the type and the rendering shows the
// value, so those rows fill in `rendered`. A constant is known to both, and so is `.SbcData |
// len`: the list holds two nodes, and both sides say 2. In that row the place is `len` at column
// 20, the last command, since its result is what the range gets.
const ErrorCase kRanges[] = {
    {"over a text field", "a{{range .Client}}x{{end}}", 1, 10, "range",
     "range can't iterate over a value of type string", ".Client", "range can't iterate over c"},
    {"over a record", "{{range .SbcCurrent}}{{end}}", 1, 9, "range",
     "range can't iterate over a value of type nodeData", ".SbcCurrent",
     "range can't iterate over {1 sbc0-s.c.d fd00::11/64 10.0.0.11/24 fd00::11 10.0.0.11}"},
    {"over a number constant", "{{range 5}}{{end}}", 1, 9, "range", "range can't iterate over 5",
     "5"},
    {"over the last command of its pipeline", "{{range .SbcData | len}}{{end}}", 1, 20, "range",
     "range can't iterate over 2", "len"},
    {"over an integer field", "{{range .SbcCurrent.Idx}}{{end}}", 1, 9, "range",
     "range can't iterate over a value of type int", ".SbcCurrent.Idx",
     "range can't iterate over 1"},
};
INSTANTIATE_TEST_SUITE_P(Ranges, ErrorsTest, testing::ValuesIn(kRanges));

// The failed template call is marked from its opening braces, column 2 after the `a`, while a
// built-in is marked at its name. Index and slice differ at the end of a list of two: index 2 is
// already out of range, but slice only fails from 3, and `slice .SrxData 2 1` fails for its order
// instead. The variable cases must load and then fail in the run. In the first, .Client is not
// empty, so the else that declares $x is skipped, and `{{if false}}` leads to the `$x` at column
// 75.
const ErrorCase kOthers[] = {
    {"a call of a template that the file does not define", "a{{template \"nope\" .}}", 1, 2,
     "template", "no such template \"nope\"", "{{template \"nope\" .}}"},
    {"nil as a command", "a{{nil}}", 1, 4, "nil-command", "nil is not a command", "nil"},
    {"nil as a condition", "{{if nil}}{{end}}", 1, 6, "nil-command", "nil is not a command", "nil"},
    {"a text compared with an integer", "{{eq .Client 1}}", 1, 3, "comparison",
     "error calling eq: incompatible types for comparison", "eq"},
    {"a record ordered", "{{lt .SbcCurrent 1}}", 1, 3, "comparison",
     "error calling lt: invalid type for comparison", "lt"},
    {"records that hold lists", "{{eq . .}}", 1, 3, "comparison",
     "error calling eq: non-comparable type psapData", "eq"},
    {"lists", "{{ne .SbcData .SrxData}}", 1, 3, "comparison",
     "error calling ne: non-comparable type []nodeData", "ne"},
    {"len of a record", "{{len .SbcCurrent}}", 1, 3, "len",
     "error calling len: len of type nodeData", "len"},
    {"len of an integer", "{{.SbcCurrent.Idx | len}}", 1, 21, "len",
     "error calling len: len of type int", "len"},
    {"an index past the two nodes", "{{index .SbcData 2}}", 1, 3, "index",
     "error calling index: index out of range: 2", "index"},
    {"a negative index", "{{index .SrxData -1}}", 1, 3, "index",
     "error calling index: index out of range: -1", "index"},
    {"an index of a record", "{{index .SbcCurrent 0}}", 1, 3, "index",
     "error calling index: can't index item of type nodeData", "index"},
    {"a text as an index", "{{index .SbcData \"0\"}}", 1, 3, "index",
     "error calling index: cannot index slice/array with type string", "index"},
    {"a slice past the two nodes", "{{slice .SbcData 3}}", 1, 3, "slice",
     "error calling slice: index out of range: 3", "slice"},
    {"a slice of a record", "{{slice .SbcCurrent 1}}", 1, 3, "slice",
     "error calling slice: can't slice item of type nodeData", "slice"},
    {"a slice that ends before it starts", "{{slice .SrxData 2 1}}", 1, 3, "slice",
     "error calling slice: invalid slice index: 2 > 1", "slice"},
    {"a variable that only the first branch declared",
     "a{{if .Client}}{{else}}{{$x := 1}}{{end}}"
     "{{if false}}{{$x := 1}}{{else}}{{$x}}{{end}}",
     1, 75, "undefined-variable", "undefined variable: $x", "$x"},
    {"a variable of a range's body in its else",
     "{{range slice .SbcData 0 0}}{{$v := 1}}{{$v}}{{else}}{{$v}}{{end}}", 1, 56,
     "undefined-variable", "undefined variable: $v", "$v"},
    {"a variable of an earlier arm",
     "{{if eq .Client \"x\"}}{{$y := 1}}{{else if true}}"
     "{{$y}}{{end}}",
     1, 51, "undefined-variable", "undefined variable: $y", "$y"},
    {"an assignment to a variable never declared", "a{{$y = 1}}", 1, 4, "undeclared-assignment",
     "undefined variable: $y", "$y"},
};
INSTANTIATE_TEST_SUITE_P(Others, ErrorsTest, testing::ValuesIn(kOthers));

// A definition called with two kinds of value, of which one is wrong: one
// error, inside the definition, naming the wrong call; none for the other.
const ErrorCase kDefinitions[] = {
    {"called with the model and with a node",
     "{{define \"d\"}}{{.Inc 1}}{{end}}{{template \"d\" .}}{{template \"d\" .SbcCurrent}}", 1, 17,
     "field", "can't evaluate field Inc in type nodeData", ".Inc", "", "d"},
    {"called from a range over nodes and with the model",
     "{{define \"h\"}}{{.Hostname}}{{end}}{{range .SbcData}}{{template \"h\" .}}{{end}}"
     "{{template \"h\" .}}",
     1, 17, "field", "can't evaluate field Hostname in type psapData", ".Hostname", "", "h"},
};
// In both rows the calls that fit come first, so the rendering gets through them and fails at the
// last call. The place is inside the definition: `{{define "d"}}` takes 14 characters and the next
// braces 2, which gives column 17.
INSTANTIATE_TEST_SUITE_P(Definitions, ErrorsTest, testing::ValuesIn(kDefinitions));

TEST(DefinitionErrorsTest, NameTheCallThatLeadsToThem) {
  const std::string text =
      "{{define \"d\"}}{{.Inc 1}}{{end}}{{template \"d\" .}}\n{{template \"d\" .SbcCurrent}}";
  const std::vector<Finding> errors = errors_of(text);
  ASSERT_EQ(errors.size(), 1U);
  ASSERT_EQ(errors[0].notes.size(), 1U) << describe(errors[0]);
  const FindingNote& call = errors[0].notes[0];
  EXPECT_EQ(call.place.line, 2U);
  EXPECT_EQ(call.place.column, 1U);
  EXPECT_EQ(call.message, "\"d\" is called here with a value of type nodeData");
}

// The list goes from two nodes to one to none, and `{{if .}}` then stops the calls. The body is
// thus checked for lists of several lengths, yet the misspelt field must be reported once.
TEST(DefinitionErrorsTest, RecursionReachesAFixedPoint) {
  // Each call passes a list one item shorter, down to an empty one, where
  // the recursion ends: nothing fails on the way but the misspelt field.
  const std::string text =
      "{{define \"r\"}}{{range .}}{{.Hostname}}{{end}}{{if .}}{{template \"r\" slice . 1}}{{end}}"
      "{{.Nope}}{{end}}{{template \"r\" .SbcData}}";
  // Warnings count here too: the first list always holds two items, but the condition must not be
  // called always true, since a later call brings an empty list.
  const std::vector<Finding> findings = findings_of(text);
  ASSERT_EQ(findings.size(), 1U) << describe(findings[0]);
  EXPECT_EQ(findings[0].message, "can't evaluate field Nope in type []nodeData");
  // A call that can run without end is no error of the checks.
  EXPECT_TRUE(errors_of("{{define \"r\"}}{{template \"r\" .}}{{end}}{{template \"r\" .}}").empty());
}

// IP6 differs from the real name in case and Hostnme by one missing letter, so both get a
// suggestion. Zzzzzz is close to no field of the model, and its suggestion stays empty.
TEST(FieldErrorsTest, SuggestTheNearestName) {
  const std::vector<Finding> errors = errors_of("{{.SbcCurrent.IP6}} {{.SbcCurrent.Hostnme}}");
  ASSERT_EQ(errors.size(), 2U);
  EXPECT_EQ(errors[0].suggestion, "Ip6");
  EXPECT_EQ(errors[1].suggestion, "Hostname");
  ASSERT_FALSE(errors[0].notes.empty());
  EXPECT_EQ(errors[0].notes[0].message, "did you mean Ip6?");
  EXPECT_EQ(errors_of("{{.Zzzzzz}}")[0].suggestion, "");
}

// Inside the range the dot is a node, which has no Inc, while `$` is still the model. The note
// names that way out instead of a similar spelling.
TEST(FieldErrorsTest, IncOnANodePointsToTheModel) {
  const std::vector<Finding> errors = errors_of("{{range .SbcData}}{{.Inc 1}}{{end}}");
  ASSERT_EQ(errors.size(), 1U);
  ASSERT_EQ(errors[0].notes.size(), 1U);
  EXPECT_EQ(errors[0].notes[0].message, "Inc belongs to psapData: reach it through $, as $.Inc");
}

// In a branch that the sample site skips, the error is found all the same.
TEST(BranchErrorsTest, FoundWhereNoRenderingOfThisSiteGoes) {
  // Each text hides its error from the sample site: .Client is `c` and not `other`, the two
  // address fields of the first node are filled so their else is skipped, and `slice .SbcData 0 0`
  // leaves the range no items.
  for (const std::string text :
       {"{{if eq .Client \"other\"}}{{.SbcCurrent.IP6}}{{end}}",
        "{{if .SbcCurrent.Ip4}}{{else}}{{.Inc \"1\"}}{{end}}",
        "{{define \"d\"}}{{range .}}x{{end}}{{end}}{{if .SbcCurrent.Ip6Nomask}}{{else}}"
        "{{template \"d\" .Client}}{{end}}",
        "{{range slice .SbcData 0 0}}{{template \"nope\"}}{{end}}"}) {
    EXPECT_EQ(errors_of(text).size(), 1U) << text;
    // Shows that the case tests what it claims: if the rendering failed as well, the branch would
    // not be one that this site skips.
    EXPECT_FALSE(render_failure(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace tmpl::checks
