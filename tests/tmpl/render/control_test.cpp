// Conditions, loops, variables and their scopes, sub-templates, and the
// built-in functions as templates call them.
#include <gtest/gtest.h>

#include "sample_model.h"

namespace tmpl::sample {
namespace {

// Renders small templates against one sample model and compares both the text written and the
// error reported. A case travels from a table through its INSTANTIATE_TEST_SUITE_P line to a
// parameterised test, which hands the template to render_text and checks the two results. Truth
// values have a table and fixture of their own, because there a single condition is expanded into
// a larger template. The fixtures hold no state, so cases do not depend on their order. Error
// positions give a line counted from 1 and a column counted from 0.
class ControlTest : public testing::TestWithParam<RenderCase> {};

TEST_P(ControlTest, Renders) {
  Rendered rendered = render_text(GetParam().text, model());
  // Error and output are both checked in failing cases too, because text written before the error
  // stays: `a{{$y = 1}}` must give "a" as well as the undefined-variable error. An empty error
  // stands for a rendering that succeeded.
  EXPECT_EQ(rendered.error, GetParam().error);
  EXPECT_EQ(rendered.output, GetParam().output);
}

// Each case is a condition; the template prints T when it is true.
struct TruthCase {
  // Template source, pasted as it stands after both `if` and `with`. A text constant therefore
  // brings its own template quotes: "\"\"" here is the empty text in the template.
  const char* condition;
  bool truth;
};

class TruthTest : public testing::TestWithParam<TruthCase> {};

TEST_P(TruthTest, IfAndWithAgree) {
  // Held as a std::string so that the + below joins texts; two bare C strings cannot be added.
  std::string condition = GetParam().condition;
  std::string expected = GetParam().truth ? "T" : "F";
  // An absent value is reached as the dot of a sub-template called without one.
  std::string text = "{{define \"s\"}}{{if " + condition + "}}T{{else}}F{{end}}" + "{{with " +
                     condition + "}}T{{else}}F{{end}}{{end}}{{template \"s\"}}";
  Rendered rendered = render_text(text, model());
  EXPECT_EQ(rendered.error, "");
  // The first letter comes from `if`, the second from `with`. For the condition 0 the output must
  // be FF; TF or FT would mean that the two constructs judge the same value differently.
  EXPECT_EQ(rendered.output, expected + expected);
}

// Zero is false in each numeric kind used here, including 0.0 and the byte 0 taken from a text,
// while 0.5 is true and so is not cut to an integer first. `.` and `.Missing` count as false
// because the sub-template has no dot value: a field of an absent value is absent again, whereas
// an unknown field of a record is an error.
const TruthCase kTruth[] = {
    {"true", true},
    {"false", false},
    {"0", false},
    {"-1", true},
    {"0.0", false},
    {"0.5", true},
    {"\"\"", false},
    {"\"x\"", true},
    {"(index \"\\x00\" 0)", false},
    {"(index \"a\" 0)", true},
    {".", false},
    {".Missing", false},
    {"(slice \"abc\" 1 1)", false},
};
INSTANTIATE_TEST_SUITE_P(Truth, TruthTest, testing::ValuesIn(kTruth));

// The strings of a case are its description, the template, the expected output and the expected
// error. `.Client` is "c", so in the chain the comparison with "x" fails, the one with "c" gives
// b, and the later `else if true` does not get its turn. Ip6Nomask of the first SrxData record is
// empty: a plain `else` then still has the model as its dot, while `else with .SbcCurrent` moves
// the dot and prints its Idx, 1.
const RenderCase kBranches[] = {
    {"record is true, even an empty one", "{{if .SbcCurrent}}T{{end}}", "T", ""},
    {"non-empty list", "{{if .SbcData}}T{{end}}", "T", ""},
    {"empty list", "{{if slice .SbcData 0 0}}T{{else}}F{{end}}", "F", ""},
    {"else if chain takes the first true arm",
     "{{if eq .Client \"x\"}}a{{else if eq .Client \"c\"}}b{{else if true}}c{{else}}d{{end}}", "b",
     ""},
    {"else when no arm is true", "{{if 0}}a{{else if 0}}b{{else}}c{{end}}", "c", ""},
    {"with sets dot", "{{with .SbcCurrent}}{{.Hostname}}{{end}}", "sbc0-p.c.d", ""},
    {"with else keeps the outer dot",
     "{{with (index .SrxData 0).Ip6Nomask}}{{.}}{{else}}{{.Client}}{{end}}", "c", ""},
    {"else with sets dot in its arm",
     "{{with (index .SrxData 0).Ip6Nomask}}a{{else with .SbcCurrent}}{{.Idx}}{{end}}", "1", ""},
    {"if declaration in both branches",
     "{{if $x := .Client}}{{$x}}{{end}}{{if $y := 0}}a{{else}}{{$y}}{{end}}", "c0", ""},
    {"condition errors report their element", "{{if .Nope}}{{end}}", "",
     error_at(1, 5, ".Nope", "can't evaluate field Nope in type psapData")},
};
// The tables share one fixture, so the prefix given first has to differ from table to table. A
// table without such a line compiles but none of its cases run.
INSTANTIATE_TEST_SUITE_P(Branches, ControlTest, testing::ValuesIn(kBranches));

// A variable exists from the moment its declaration runs, not from where it stands in the text. In
// `{{and false ($x := 2)}}{{$x}}` the `and` stops at false, so `$x` means an outer variable if
// there is one and is an error otherwise. That error arises when the read or assignment runs,
// which is why the same assignment inside `{{if false}}` does no harm.
const RenderCase kVariables[] = {
    {"inner declaration ends with its if", "{{$x := 1}}{{if true}}{{$x := 2}}{{$x}}{{end}}{{$x}}",
     "21", ""},
    {"assignment reaches the outer variable", "{{$x := 1}}{{if true}}{{$x = 2}}{{end}}{{$x}}", "2",
     ""},
    {"first-branch declaration not run: outer one used",
     "{{$x := \"outer\"}}{{if false}}{{$x := \"inner\"}}{{else}}{{$x}}{{end}}", "outer", ""},
    {"first-branch declaration not run: no variable",
     "a{{if false}}{{$x := 1}}{{else}}{{$x}}{{end}}", "a",
     error_at(1, 34, "$x", "undefined variable: $x")},
    {"a variable of an earlier if is gone in the next if",
     "a{{if true}}{{$x := 1}}{{end}}{{if false}}{{$x := 2}}{{else}}{{$x}}{{end}}", "a",
     error_at(1, 63, "$x", "undefined variable: $x")},
    {"assignment to an undeclared variable", "a{{$y = 1}}", "a",
     error_at(1, 3, "$y", "undefined variable: $y")},
    {"assignment to an undeclared variable not reached", "{{if false}}{{$y = 1}}{{end}}ok", "ok",
     ""},
    {"declaration in parentheses", "{{print ($x := 3) $x}}", "3 3", ""},
    {"redeclaration hides", "{{$x := 1}}{{$x := 2}}{{$x}}", "2", ""},
    {"a declaration that and skipped is not there",
     "{{$x := 1}}{{if true}}{{and false ($x := 2)}}{{$x}}{{end}}", "false1", ""},
    {"a declaration that and skipped, with no outer variable", "{{and false ($x := 2)}}{{$x}}",
     "false", error_at(1, 25, "$x", "undefined variable: $x")},
    {"the arguments of a method of an absent value do not run",
     "{{define \"s\"}}{{.Foo ($x := 1)}}{{$x}}{{end}}{{template \"s\"}}", "<no value>",
     error_at(1, 34, "$x", "undefined variable: $x", "s")},
    {"a variable of an arm not taken is gone in the next pass",
     "{{range $i, $e := .SbcData}}{{if eq $i 0}}{{$y := 5}}{{$y}}{{else}}{{$y}}{{end}}{{end}}", "5",
     error_at(1, 69, "$y", "undefined variable: $y")},
    {"continue leaves no variable of the pass behind",
     "{{range $i, $e := .SbcData}}{{if eq $i 0}}{{$v := 7}}{{continue}}{{else}}{{$v}}{{end}}"
     "{{end}}",
     "", error_at(1, 75, "$v", "undefined variable: $v")},
    {"a range variable redeclared in the body",
     "{{range $e := .SbcData}}{{$e.Idx}}{{$e := \"x\"}}{{$e}}{{end}}", "1x2x", ""},
    {"variables of enclosing constructs are seen through",
     "{{$x := 1}}{{range .SbcData}}{{if true}}{{with .}}{{$x}}{{end}}{{end}}{{end}}", "11", ""},
    {"the variable of a with condition is there in its else",
     "{{with $v := \"\"}}a{{else}}[{{$v}}]{{end}}", "[]", ""},
    {"a block has its own $", "{{$x := 1}}{{block \"b\" 2}}{{$ := 5}}{{$}}{{.}}{{end}}{{$x}}",
     "521", ""},
};
// Leaving an arm or a pass drops its variables, even by way of `continue`; otherwise the second
// pass would print the 7 left by the first. In the block case `$` becomes 5 while the dot stays 2,
// and the caller's `$x` is still 1 afterwards, hence 521.
INSTANTIATE_TEST_SUITE_P(Variables, ControlTest, testing::ValuesIn(kVariables));

// Each variable has a slot of its own: many of them cost no time per read.
TEST(VariablesTest, OneHundredThousandVariables) {
  std::string text;
  for (int i = 0; i < 100000; ++i) {
    // Declarations write nothing, so the expected output holds just the values read further down.
    text += "{{$v" + std::to_string(i) + " := " + std::to_string(i) + "}}";
  }
  // Steps of 9999 give eleven reads, from $v0 to $v99990, which mix early and late declarations.
  // The next step, 109989, would lie past the last variable, $v99999.
  for (int i = 0; i < 100000; i += 9999) text += "{{$v" + std::to_string(i) + "}},";
  Rendered rendered = render_text(text, model());
  EXPECT_EQ(rendered.error, "");
  EXPECT_EQ(rendered.output, "0,9999,19998,29997,39996,49995,59994,69993,79992,89991,99990,");
}

// `break` and `continue` act on the innermost loop whose body is running. The else branch of a
// range is not part of its own loop, so a `break` there ends the enclosing one: the outer loop
// prints 1 and stops. A loop that has already ended must not catch a later `break` either. With
// `$e := ($l := .SbcData)` both names are usable in the body, and the passes write 1 and 2, each
// followed by the length 2: 1222.
const RenderCase kRanges[] = {
    {"dot is each element", "{{range .SbcData}}{{.Idx}},{{end}}", "1,2,", ""},
    {"element variable", "{{range $e := .SrxData}}{{$e.Hostname}} {{end}}", "srx1 srx2 ", ""},
    {"position and element", "{{range $i, $e := .SrxData}}{{$i}}={{$e.Idx}} {{end}}", "0=1 1=2 ",
     ""},
    {"else on an empty list", "{{range slice .SbcData 0 0}}x{{else}}empty{{end}}", "empty", ""},
    {"the else branch keeps the enclosing dot",
     "{{with .SbcCurrent}}{{range slice $.SbcData 0 0}}x{{else}}{{.Idx}}{{end}}{{end}}", "1", ""},
    {"absent value ranges as empty",
     "{{define \"e\"}}{{range .}}x{{else}}none{{end}}{{end}}{{template \"e\"}}", "none", ""},
    {"break", "{{range .SbcData}}{{.Idx}}{{break}}x{{end}}", "1", ""},
    {"break does not run the else branch",
     "{{range .SbcData}}{{.Idx}}{{break}}{{else}}empty{{end}}", "1", ""},
    {"continue", "{{range .SbcData}}{{if eq .Idx 1}}{{continue}}{{end}}{{.Idx}}{{end}}", "2", ""},
    {"break leaves the inner loop only",
     "{{range .SbcData}}[{{range $.SrxData}}{{.Idx}}{{break}}{{end}}]{{end}}", "[1][1]", ""},
    {"break in an inner else leaves the outer loop",
     "{{range .SbcData}}{{.Idx}}{{range slice $.SrxData 0 0}}{{else}}{{break}}{{end}}{{end}}", "1",
     ""},
    {"break after an inner loop ended leaves the outer loop",
     "{{range .SbcData}}{{.Idx}}{{range $.SrxData}}{{end}}{{if true}}{{break}}{{end}}x{{end}}", "1",
     ""},
    {"continue in an if inside an inner else goes on with the outer loop",
     "{{range .SbcData}}{{range slice $.SrxData 0 0}}{{else}}{{if true}}{{continue}}{{end}}{{end}}"
     "{{.Idx}}{{end}}",
     "", ""},
    {"each pass starts fresh", "{{range .SbcData}}{{$x := .Idx}}{{$x}}{{end}}", "12", ""},
    {"loop variables hold the list in the else branch",
     "{{range $e := slice .SbcData 0 0}}{{else}}{{len $e}}{{end}}", "0", ""},
    {"declaration inside the range pipeline",
     "{{range $e := ($l := .SbcData)}}{{$e.Idx}}{{len $l}}{{end}}", "1222", ""},
    {"assigning loop variables", "{{$e := 0}}{{range $e = .SbcData}}{{end}}{{$e.Idx}}", "2", ""},
    {"over a text fails", "a{{range .Client}}x{{end}}", "a",
     error_at(1, 9, ".Client", "range can't iterate over c")},
    {"over a number fails", "{{range 5}}{{end}}", "",
     error_at(1, 8, "5", "range can't iterate over 5")},
    {"over a record fails", "{{range .SbcCurrent}}{{end}}", "",
     error_at(
         1, 8, ".SbcCurrent",
         "range can't iterate over {1 sbc0-p.c.d fd00::10/64 10.0.0.10/24 fd00::10 10.0.0.10}")},
    {"element is the last command", "{{range .SbcData | len}}{{end}}", "",
     error_at(1, 19, "len", "range can't iterate over 2")},
    {"a value too long to show whole is cut", "{{range printf \"%4097d\" 7}}{{end}}", "",
     error_at(1, 8, "printf \"%4097d\" 7",
              "range can't iterate over " + std::string(4096, ' ') + "...")},
    {"a value that just fits is shown whole", "{{range printf \"%4096d\" 7}}{{end}}", "",
     error_at(1, 8, "printf \"%4096d\" 7",
              "range can't iterate over " + std::string(4095, ' ') + "7")},
};
// The refusal shows the value itself, cut after 4096 characters. The format %4097d pads 7 with
// 4096 spaces, so the digit is lost and "..." takes its place; %4096d gives 4095 spaces and the 7,
// which fits exactly and gets no dots.
INSTANTIATE_TEST_SUITE_P(Ranges, ControlTest, testing::ValuesIn(kRanges));

// A sub-template sees the passed value as both `.` and `$`, and none of the caller's variables.
// The recursion slices off one byte per level and ends because the empty text is false: lengths 3,
// 2 and 1 are written, then nothing. A call to an unknown name fails when it is reached, not at
// parsing, and the error covers the whole action from its opening braces.
const RenderCase kTemplates[] = {
    {"call with a value", "{{define \"a\"}}[{{.}}]{{end}}{{template \"a\" .Client}}", "[c]", ""},
    {"dot and dollar are the passed value",
     "{{define \"a\"}}{{$.Hostname}} {{.Idx}}{{end}}{{template \"a\" .SbcCurrent}}", "sbc0-p.c.d 1",
     ""},
    {"call without a value",
     "{{define \"a\"}}{{.}}|{{$}}|{{.Hostname}}|{{.A.B}}|{{.Inc 1}}{{end}}{{template \"a\"}}",
     "<no value>|<no value>|<no value>|<no value>|<no value>", ""},
    {"block defines and calls", "x{{block \"b\" .Client}}<{{.}}>{{end}}y", "x<c>y", ""},
    {"called twice", "{{define \"a\"}}{{.}}{{end}}{{template \"a\" 1}}{{template \"a\" 2}}", "12",
     ""},
    {"callee's variables stay inside",
     "{{define \"a\"}}{{$x := 1}}{{$x}}{{end}}{{$x := 2}}{{template \"a\"}}{{$x}}", "12", ""},
    {"recursion ends",
     "{{define \"r\"}}{{if .}}{{len .}}{{template \"r\" slice . 1}}{{end}}{{end}}"
     "{{template \"r\" \"abc\"}}",
     "321", ""},
    {"undefined template", "a{{template \"nope\" .}}", "a",
     error_at(1, 1, "{{template \"nope\" .}}", "no such template \"nope\"")},
    {"undefined template not reached", "{{if false}}{{template \"nope\"}}{{end}}ok", "ok", ""},
    {"error inside names the sub-template",
     "{{define \"d\"}}\n  {{.Bad}}{{end}}x{{template \"d\" .}}", "x\n  ",
     error_at(2, 4, ".Bad", "can't evaluate field Bad in type psapData", "d")},
    {"error after a call names the caller again",
     "{{define \"d\"}}{{end}}{{template \"d\"}}{{.Bad}}", "",
     error_at(1, 39, ".Bad", "can't evaluate field Bad in type psapData")},
    {"definition named after the file is the main template", "{{define \"t.tmpl\"}}own{{end}}",
     "own", ""},
    {"an empty definition gives way to a later one",
     "{{define \"a\"}} {{end}}{{define \"a\"}}A{{end}}{{template \"a\"}}", "A", ""},
    {"an empty definition keeps the earlier one",
     "{{define \"a\"}}A{{end}}{{define \"a\"}}\n{{end}}{{template \"a\"}}", "A", ""},
};
// A definition holding nothing but white space does not replace one with content, whichever comes
// first, so both orders print A. An error is reported under the template being rendered: "d" while
// inside the call, the main one again after it returns.
INSTANTIATE_TEST_SUITE_P(Templates, ControlTest, testing::ValuesIn(kTemplates));

// `and` and `or` return the argument that decides, not a boolean, and leave the later ones
// unevaluated: `or 3 .Nope` gives 3 without touching the missing field. With nothing deciding, the
// last argument is the result, so `or 0 ""` prints an empty text and leaves two spaces in "c  3".
// A piped value counts as the last argument, hence `.Client | and 1 0` stops at 0.
const RenderCase kBuiltins[] = {
    {"and gives the deciding value", "{{and 1 0 2}} {{and 1 2}} {{and .Client}}", "0 2 c", ""},
    {"or gives the deciding value", "{{or 0 \"\" .Client}} {{or 0 \"\"}} {{or 3 .Nope}}", "c  3",
     ""},
    {"piped value is the last argument", "{{.Client | and 1}} {{0 | or \"\"}}", "c 0", ""},
    {"written argument decides before the piped value", "{{.Client | and 1 0}} {{\"\" | or 2}}",
     "0 2", ""},
    {"and stops at an absent value", "{{define \"s\"}}{{and . 1}}{{end}}{{template \"s\"}}",
     "<no value>", ""},
    {"or gives the deciding list itself", "{{or .SbcData 1 | len}} {{or 0 (slice .SbcData 2)}}",
     "2 []", ""},
    {"and without arguments", "{{and}}", "",
     error_at(1, 2, "and", "wrong number of args for and: want at least 1 got 0")},
    {"not", "{{not 0}} {{not .SbcCurrent}}", "true false", ""},
    {"eq with several", "{{eq .Client \"a\" \"c\"}} {{eq .SbcCurrent.Idx 1}} {{ne 1 2}}",
     "true true true", ""},
    {"comparison of integers and bytes", "{{lt (index \"a\" 0) 98}} {{ge 2 2}}", "true true", ""},
    {"len, index and slice", "{{len .SbcData}} {{(index .SbcData 1).Idx}} {{slice .Client 0 1}}",
     "2 2 c", ""},
    {"print formats", "{{print 1 2 \"a\" 3}}|{{println 1 \"b\"}}|{{printf \"%d-%s\" 7 .Client}}",
     "1 2a3|1 b\n|7-c", ""},
    {"printf with a record", "{{printf \"%v\" .SbcCurrent.Idx}}", "1", ""},
    {"escaping", "{{html \"<a&b>\"}} {{urlquery \"a b&c\"}} {{js \"it's\"}}",
     "&lt;a&amp;b&gt; a+b%26c it\\'s", ""},
    {"a function name as an argument is called", "{{print len}}", "",
     error_at(1, 8, "len", "wrong number of args for len: want 1 got 0")},
    {"a failing function reports itself", "x{{index .SbcData 5}}", "x",
     error_at(1, 3, "index", "error calling index: index out of range: 5")},
    {"call of a method value fails on its arguments", "{{call .Inc 1}}", "",
     error_at(1, 7, ".Inc", "wrong number of args for Inc: want 1 got 0")},
};
// `print` puts a space between two neighbours when neither is a text, giving "1 2a3", while
// `println` separates its operands and adds a newline. A function or method named as an argument
// is called on the spot without arguments, so `call .Inc 1` fails at `.Inc` before `call` has a
// value to work with.
INSTANTIATE_TEST_SUITE_P(Builtins, ControlTest, testing::ValuesIn(kBuiltins));

}  // namespace
}  // namespace tmpl::sample
