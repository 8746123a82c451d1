// Reaching values: dot, $, field chains, variables, method calls with their
// arguments, and how results print.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sample_model.h"

namespace tmpl::sample {
namespace {

// Each RenderCase holds a name, the template text, the expected output and the expected error, in
// that order. An empty error means that rendering must succeed.
class FieldsTest : public testing::TestWithParam<RenderCase> {};

// Output and error are both checked in each case, so a failing template also pins what was written
// before the failure: "a{{.Inc}}" must leave "a" in the output and report the error as well.
TEST_P(FieldsTest, Renders) {
  Rendered rendered = render_text(GetParam().text, model());
  EXPECT_EQ(rendered.error, GetParam().error);
  EXPECT_EQ(rendered.output, GetParam().output);
}

// A record prints as its field values in order, separated by single spaces and wrapped in braces.
// These strings are built at run time and kValues joins them into the whole-model case, so they
// have to stay above that table: namespace-scope objects in one source file are initialised in
// order of definition.
const std::string kSbc0 = "{1 sbc0-p.c.d fd00::10/64 10.0.0.10/24 fd00::10 10.0.0.10}";
const std::string kSbc1 = "{2 sbc1-p.c.d fd00::11/64 10.0.0.11/24 fd00::11 10.0.0.11}";
// The two spaces before each closing brace are not a slip. They are the separators in front of two
// empty trailing fields, so trimming them breaks the list and whole-model cases.
const std::string kSrx = "[{1 srx1 fd00::1/64 10.0.0.1/24  } {2 srx2 fd00::2/64 10.0.0.2/24  }]";

// Constants print by value, not by spelling: 0o17 and 017 both give 15, and 1.0 gives 1. Floats
// change to exponent form between 100000.0, which prints 100000, and 1e6, which prints 1e+06. A
// character is its code point, so '\x01' works as an index and picks the second node. The last
// case shows that delimiters inside quotes or a comment do not end an action.
const RenderCase kValues[] = {
    {"text only, byte for byte", "a: 1\r\n\tb: [x] \xff\n", "a: 1\r\n\tb: [x] \xff\n", ""},
    {"empty template", "", "", ""},
    {"top-level field", "{{.PsapDnsShortName}}.{{.DnsZoneDomain}}", "p.c.d", ""},
    {"field chain", "{{.SbcCurrent.Hostname}} {{.SbcCurrent.Ip6Nomask}}", "sbc0-p.c.d fd00::10",
     ""},
    {"dollar is the model", "{{$.SbcCurrent.Idx}} {{$.Client}}", "1 c", ""},
    {"chain on a parenthesised pipeline", "{{(.SbcCurrent).Ip6}}", "fd00::10/64", ""},
    {"chain on a function result", "{{(index .SbcData 1).Hostname}}", "sbc1-p.c.d", ""},
    {"chains on parenthesised arguments",
     "{{printf \"%v %v\" (.SbcCurrent).Idx (index .SbcData 1).Hostname}}", "1 sbc1-p.c.d", ""},
    {"chain on a variable", "{{$n := .SbcCurrent}}{{$n.Ip4Nomask}}", "10.0.0.10", ""},
    {"whole record", "{{.SbcCurrent}}", kSbc0, ""},
    {"list of records", "{{.SrxData}}", kSrx, ""},
    {"whole model", "{{.}}",
     "{p c.d ops ssh-ed25519 AAAA 65001 c [" + kSbc0 + " " + kSbc1 + "] " + kSbc0 + " " + kSrx +
         " fd00:1::/48}",
     ""},
    {"integer constants", "{{1}} {{-3}} {{+4}} {{0x10}} {{0o17}} {{017}} {{0b11}} {{1_000}}",
     "1 -3 4 16 15 15 3 1000", ""},
    {"float constants", "{{1.5}} {{1.0}} {{1e6}} {{1e-5}} {{.25}} {{0x1p-2}} {{100000.0}}",
     "1.5 1 1e+06 1e-05 0.25 0.25 100000", ""},
    {"character constants print as numbers", "{{'a'}} {{'\\n'}} {{'é'}}", "97 10 233", ""},
    {"character constants are integers to functions",
     "{{printf \"%d %c\" 'a' 'a'}} {{(index .SbcData '\\x01').Idx}}", "97 a 2", ""},
    {"other constants", "{{true}} {{false}} {{\"q\\tq\"}} {{`r\\n`}}", "true false q\tq r\\n", ""},
    {"byte of a text prints as a number", "{{index \"abc\" 1}}", "98", ""},
    {"nil as an argument", "{{print nil}}", "<nil>", ""},
    {"variable holding a field", "{{$h := .SbcCurrent.Hostname}}[{{$h}}]", "[sbc0-p.c.d]", ""},
    {"declaration prints nothing", "a{{$x := 5}}b{{$x = 6}}c", "abc", ""},
    {"piped into a function", "{{.SbcData | len}}", "2", ""},
    {"delimiters inside quoted texts", "{{print \"}}\" `{{`}}{{/* }} */}}", "}}{{", ""},
};
// The six tables in this suite run through the same FieldsTest body. The first argument becomes
// part of the test names and has to differ between instantiations of one suite.
INSTANTIATE_TEST_SUITE_P(Values, FieldsTest, testing::ValuesIn(kValues));

// Positions give a line counted from 1 and a column counted from 0: in "x{{.SbcCurrent.IP6}}y" the
// chain starts at column 3. The column and the quoted text are those of the whole chain, even when
// a later step is the one that fails. Names are looked up only when an action runs, so the last
// three cases name a missing field and still render.
const RenderCase kMissing[] = {
    {"field spelt in another case", "x{{.SbcCurrent.IP6}}y", "x",
     error_at(1, 3, ".SbcCurrent.IP6", "can't evaluate field IP6 in type nodeData")},
    {"missing top-level field", "{{.Nope}}", "",
     error_at(1, 2, ".Nope", "can't evaluate field Nope in type psapData")},
    {"column counts from the line start", "a\nbc {{.Bad}}", "a\nbc ",
     error_at(2, 5, ".Bad", "can't evaluate field Bad in type psapData")},
    {"field of a text", "{{.Client.Length}}", "",
     error_at(1, 2, ".Client.Length", "can't evaluate field Length in type string")},
    {"field of a list", "{{.SbcData.Hostname}}", "",
     error_at(1, 2, ".SbcData.Hostname", "can't evaluate field Hostname in type []nodeData")},
    {"field of an integer variable", "{{$x := 1}}{{$x.Y}}", "",
     error_at(1, 13, "$x.Y", "can't evaluate field Y in type int")},
    {"field of a parenthesised value", "{{(.SbcCurrent).Nope}}", "",
     error_at(1, 2, "(.SbcCurrent).Nope", "can't evaluate field Nope in type nodeData")},
    {"missing field as an argument", "{{print 1 .SbcCurrent.ip4}}", "",
     error_at(1, 10, ".SbcCurrent.ip4", "can't evaluate field ip4 in type nodeData")},
    {"not reached inside a false if", "{{if false}}{{.Nope}}{{end}}ok", "ok", ""},
    {"not reached inside a range over nothing", "{{range slice .SbcData 0 0}}{{.Nope}}{{end}}ok",
     "ok", ""},
    {"not reached after the deciding and argument", "{{and 0 .Nope}} {{or 1 .Nope}}", "0 1", ""},
};
INSTANTIATE_TEST_SUITE_P(MissingFields, FieldsTest, testing::ValuesIn(kMissing));

// A chain that starts at a variable walks the variable itself; every way
// out of the walk gives what the chain of a pushed copy gives.
const RenderCase kVariableChains[] = {
    {"fields all along", "{{$m := .}}{{$m.SbcCurrent.Hostname}} {{$m.ASN}}", "sbc0-p.c.d 65001",
     ""},
    {"as an argument", "{{$m := .}}{{printf \"%s-%d\" $m.SbcCurrent.Ip4 $m.SbcCurrent.Idx}}",
     "10.0.0.10/24-1", ""},
    {"method with an argument", "{{$m := .}}{{$m.Inc 1}} {{2 | $m.Inc}}", "2 3", ""},
    {"method in a loop", "{{range $i, $n := .SbcData}}{{$.Inc $i}}{{$n.Idx}} {{end}}", "11 22 ",
     ""},
    {"whole record", "{{$n := .SbcCurrent}}{{$n}}", kSbc0, ""},
    {"missing field after a field", "{{$m := .}}{{$m.SbcCurrent.Nope}}", "",
     error_at(1, 13, "$m.SbcCurrent.Nope", "can't evaluate field Nope in type nodeData")},
    {"field of a text after fields", "{{$m := .}}{{$m.SbcCurrent.Hostname.X}}", "",
     error_at(1, 13, "$m.SbcCurrent.Hostname.X", "can't evaluate field X in type string")},
    {"method without its argument", "{{$m := .}}{{$m.Inc}}", "",
     error_at(1, 13, "$m.Inc", "wrong number of args for Inc: want 1 got 0")},
};
// In the loop case $i counts from 0 and Idx from 1, so Inc $i and Idx agree on each round: "11 "
// for the first node and "22 " for the second. The $ in $.Inc is needed because dot is a node
// inside the range, and nodes have no Inc.
INSTANTIATE_TEST_SUITE_P(VariableChains, FieldsTest, testing::ValuesIn(kVariableChains));

const RenderCase kMethods[] = {
    {"method with an argument", "{{.Inc 1}} {{.Inc 0}} {{.Inc -1}}", "2 1 0", ""},
    {"piped argument", "{{1 | .Inc}} {{.Inc 1 | .Inc}}", "2 3", ""},
    {"whole constants convert", "{{.Inc 1.0}} {{.Inc 'a'}} {{.Inc 0x10}} {{.Inc 1e2}}",
     "2 98 17 101", ""},
    {"whole constants at the ends of the integers",
     "{{.Inc -0.0}} {{.Inc -9223372036854775808.0}} {{.Inc 0x1p62}}",
     "1 -9223372036854775807 4611686018427387905", ""},
    {"result of len", "{{.Inc (len .SbcData)}}", "3", ""},
    {"integer field", "{{$.Inc .SbcCurrent.Idx}}", "2", ""},
    {"integer variable", "{{$x := 5}}{{.Inc $x}}", "6", ""},
    {"nested calls", "{{.Inc (.Inc 1)}}", "3", ""},
    {"loop position", "{{range $i, $e := .SbcData}}{{$.Inc $i}},{{end}}", "1,2,", ""},
    {"largest integer that fits", "{{.Inc 9223372036854775806}}", "9223372036854775807", ""},
    {"as an argument of a function", "{{printf \"%03d\" ($.Inc 1)}}", "002", ""},
    {"no argument", "a{{.Inc}}", "a",
     error_at(1, 3, ".Inc", "wrong number of args for Inc: want 1 got 0")},
    {"two arguments", "{{.Inc 1 2}}", "",
     error_at(1, 2, ".Inc", "wrong number of args for Inc: want 1 got 2")},
    {"argument and piped value", "{{1 | .Inc 2}}", "",
     error_at(1, 6, ".Inc", "wrong number of args for Inc: want 1 got 2")},
    {"method as an argument is called without arguments", "{{print .Inc}}", "",
     error_at(1, 8, ".Inc", "wrong number of args for Inc: want 1 got 0")},
    {"text constant", "{{.Inc \"x\"}}", "",
     error_at(1, 7, "\"x\"", "expected integer; found \"x\"")},
    {"fractional constant", "{{.Inc 1.5}}", "",
     error_at(1, 7, "1.5", "expected integer; found 1.5")},
    {"constant past the integers", "{{.Inc 9223372036854775807.0}}", "",
     error_at(1, 7, "9223372036854775807.0", "expected integer; found 9223372036854775807.0")},
    {"boolean constant", "{{.Inc true}}", "",
     error_at(1, 7, "true", "expected integer; found true")},
    {"nil", "{{.Inc nil}}", "", error_at(1, 7, "nil", "cannot assign nil to int")},
    {"text field", "{{.Inc .Client}}", "",
     error_at(1, 7, ".Client", "wrong type for value; expected int; got string")},
    {"float variable does not convert", "{{$f := 1.0}}{{.Inc $f}}", "",
     error_at(1, 20, "$f", "wrong type for value; expected int; got float64")},
    {"byte does not convert", "{{.Inc (index \"ab\" 0)}}", "",
     error_at(1, 7, "(index \"ab\" 0)", "wrong type for value; expected int; got uint8")},
    {"piped text", "{{\"x\" | .Inc}}", "",
     error_at(1, 8, ".Inc", "wrong type for value; expected int; got string")},
    {"overflow", "{{.Inc 9223372036854775807}}", "",
     error_at(1, 2, ".Inc", "error calling Inc: integer overflow")},
    {"method of the wrong record", "{{range .SbcData}}{{.Inc 1}}{{end}}", "",
     error_at(1, 20, ".Inc", "can't evaluate field Inc in type nodeData")},
    {"field given arguments", "{{.Client 1}}", "",
     error_at(1, 2, ".Client", "Client is not a method but has arguments")},
    {"field given a piped value", "{{1 | .Client}}", "",
     error_at(1, 6, ".Client", "Client is not a method but has arguments")},
};
// The failures differ in wording and place. A bad constant gives "expected integer; found ..." and
// a bad computed value gives "wrong type for value", both at the argument itself. A piped value
// has no argument position after the method name, so its error points at .Inc, as do wrong
// argument counts and the overflow raised by the call.
INSTANTIATE_TEST_SUITE_P(Methods, FieldsTest, testing::ValuesIn(kMethods));

// printf's format is an argument of a parameter that takes a text: written
// in the command, it fails at that argument, before the arguments after it
// run; piped in, at printf.
const RenderCase kPrintfFormats[] = {
    {"format of a text field", "{{printf .Client}}", "c", ""},
    {"format built by a pipeline", "{{printf (printf \"%s%%d\" .Client) 1}}", "c1", ""},
    {"integer field", "a{{printf .SbcCurrent.Idx}}", "a",
     error_at(1, 10, ".SbcCurrent.Idx", "wrong type for value; expected string; got int")},
    {"fails before a later argument runs", "{{printf .SbcCurrent.Idx .Nope}}", "",
     error_at(1, 9, ".SbcCurrent.Idx", "wrong type for value; expected string; got int")},
    {"variable", "{{$x := 1}}{{printf $x}}", "",
     error_at(1, 20, "$x", "wrong type for value; expected string; got int")},
    {"dot", "{{printf .}}", "",
     error_at(1, 9, ".", "wrong type for value; expected string; got psapData")},
    {"parenthesised pipeline", "{{printf (len .SbcData) 1}}", "",
     error_at(1, 9, "(len .SbcData)", "wrong type for value; expected string; got int")},
    {"number constant", "{{printf 3}}", "", error_at(1, 9, "3", "expected string; found 3")},
    {"character constant", "{{printf 'a'}}", "",
     error_at(1, 9, "'a'", "expected string; found 'a'")},
    {"boolean constant", "{{printf true}}", "",
     error_at(1, 9, "true", "expected string; found true")},
    {"nil", "{{printf nil}}", "", error_at(1, 9, "nil", "cannot assign nil to string")},
    {"written format before a piped value", "{{\"x\" | printf 3}}", "",
     error_at(1, 15, "3", "expected string; found 3")},
    {"piped format", "{{1 | printf}}", "",
     error_at(1, 6, "printf", "wrong type for value; expected string; got int")},
};
// In the case of a format built by a pipeline, the inner printf turns "%s%%d" and "c" into "c%d",
// which the outer one then uses as its format for 1, giving "c1".
INSTANTIATE_TEST_SUITE_P(PrintfFormats, FieldsTest, testing::ValuesIn(kPrintfFormats));

// nil is accepted as an argument, as "{{print nil}}" shows in kValues, but not as a command of its
// own, and parentheses do not change that because their content is a pipeline again. A piped value
// counts as an argument here too, so "2 | $x" fails just like "$x 2". In "3 -3" the second part is
// a separate constant, not a subtraction.
const RenderCase kNonFunctions[] = {
    {"nil alone", "a{{nil}}", "a", error_at(1, 3, "nil", "nil is not a command")},
    {"nil as a condition", "{{if nil}}{{end}}", "", error_at(1, 5, "nil", "nil is not a command")},
    {"nil in parentheses", "{{print (nil)}}", "", error_at(1, 9, "nil", "nil is not a command")},
    {"arguments to nil", "{{nil 1}}", "",
     error_at(1, 2, "nil", "can't give argument to non-function nil")},
    {"arguments to dot", "{{. 1}}", "",
     error_at(1, 2, ".", "can't give argument to non-function .")},
    {"arguments to a constant", "{{3 -3}}", "",
     error_at(1, 2, "3", "can't give argument to non-function 3")},
    {"arguments to a variable", "{{$x := 1}}{{$x 2}}", "",
     error_at(1, 13, "$x", "can't give argument to non-function $x")},
    {"piped into a variable", "{{$x := 1}}{{2 | $x}}", "",
     error_at(1, 17, "$x", "can't give argument to non-function $x")},
    {"arguments to a pipeline", "{{(1) 2}}", "",
     error_at(1, 2, "(1)", "can't give argument to non-function (1)")},
};
INSTANTIATE_TEST_SUITE_P(NonFunctions, FieldsTest, testing::ValuesIn(kNonFunctions));

// The template is parsed once, outside the loop, and rendered with two models. If anything from
// the first rendering stayed with the template, the second would print sbc0 again.
TEST(CurrentNodeTest, EachRenderingSeesItsOwnCurrentNode) {
  base::Result<Template> loaded = parse("t.tmpl", "{{.SbcCurrent.Hostname}} {{len .SbcData}}");
  ASSERT_TRUE(loaded.ok());
  for (int current : {0, 1}) {
    StringSink out;
    ASSERT_TRUE(render(loaded.value(), model(current), out).ok());
    EXPECT_EQ(out.str(), (current == 0 ? "sbc0-p.c.d 2" : "sbc1-p.c.d 2"));
  }
}

// Field names of one length that differ in a single byte (at the start, in
// the middle, at the end) each find their own field: the first time an
// action meets them and again when the template runs once more.
TEST(FieldNamesTest, NamesThatDifferInOneByteFindTheirOwnFields) {
  // Each length gives the all-'a' name and its variants with a 'b' at the first, middle and last
  // place. Length 1 yields 2 names, length 2 yields 3 and lengths 3 to 20 yield 4 each, 77 in all.
  std::vector<std::string> names;
  for (std::size_t length = 1; length <= 20; ++length) {
    const std::string same(length, 'a');
    names.push_back(same);
    for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      std::string name = same;
      name[at] = 'b';
      // For lengths 1 and 2 some of the three places coincide. Without this check a name would
      // appear twice in the record type, and the number expected for it would be ambiguous.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  const RecordType type{"names", names, {}};
  std::vector<Value> values;
  std::string text;
  std::string expected;
  // Field i holds the number i, so the output shows which field each action really found: a mix-up
  // prints a wrong number instead of passing unnoticed.
  for (std::size_t i = 0; i < names.size(); ++i) {
    values.push_back(Value::integer(static_cast<std::int64_t>(i)));
    text += "{{." + names[i] + "}} ";
    expected += std::to_string(i) + " ";
  }
  base::Result<Value> record = Value::record(type, values);
  ASSERT_TRUE(record.ok());
  base::Result<Template> loaded = parse("t.tmpl", text);
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  for (int pass = 0; pass < 2; ++pass) {
    StringSink out;
    base::Status rendered = render(loaded.value(), record.value(), out);
    EXPECT_TRUE(rendered.ok()) << rendered.error().text;
    EXPECT_EQ(out.str(), expected);
  }
  // The record has aaaaa and aaaab, which have the same length and differ from this name only in
  // the last byte. A near match must still be reported as missing.
  Rendered missing = render_text("{{.aaaac}}", record.value());
  EXPECT_EQ(missing.error, error_at(1, 2, ".aaaac", "can't evaluate field aaaac in type names"));
}

// The same names at many places of a template, in two record types that
// order them differently: each place finds the field of the record it
// meets, the first time (when the rendering has met the name elsewhere
// already) and every time after.
TEST(FieldNamesTest, NamesMetAtManyPlacesFindTheFieldsOfEachType) {
  std::vector<std::string> names;
  for (std::size_t length = 1; length <= 20; ++length) {
    // Past 16 bytes, "a...a" and "a..b..a" share their first and last eight.
    names.push_back(std::string(length, 'a'));
    for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      std::string name(length, 'a');
      name[at] = 'b';
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  const RecordType forward{"forward", names, {}};
  // The name at position i in the forward type sits at position size - 1 - i here. With 77 names,
  // "a" is field 0 in one type and field 76 in the other, so a position that is right for one
  // record is wrong for the other.
  const RecordType backward{"backward", std::vector<std::string>(names.rbegin(), names.rend()), {}};
  std::vector<Value> forward_values;
  std::vector<Value> backward_values;
  for (std::size_t i = 0; i < names.size(); ++i) {
    forward_values.push_back(Value::text(std::string("f").append(std::to_string(i))));
    // The number follows the name, not the position: position 0 of the backward record holds the
    // last name and gets "b76". Name k therefore reads "f" plus k from the first record and "b"
    // plus k from the second.
    backward_values.push_back(
        Value::text(std::string("b").append(std::to_string(names.size() - 1 - i))));
  }
  const Value list = Value::list({Value::record(forward, forward_values).value(),
                                  Value::record(backward, backward_values).value()});
  std::string text = "{{range .}}";
  for (std::size_t i = 0; i < names.size(); ++i) text += "{{." + names[i] + "}} ";
  // "{{range .}}" is 11 characters long, so substr(11) is the bare list of field actions. The
  // right side is evaluated before the assignment, so both copies come from the original text and
  // the list appears three times. Changing the opening action means changing this number.
  text = text + text.substr(11) + text.substr(11) + "{{end}}";
  std::string expected;
  // This follows the order of rendering: the range visits the forward record first, and within
  // each record the field list runs three times.
  for (const char kind : {'f', 'b'}) {
    for (int repeat = 0; repeat < 3; ++repeat) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        expected.push_back(kind);
        expected += std::to_string(i) + " ";
      }
    }
  }
  base::Result<Template> loaded = parse("t.tmpl", text);
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  // Within one pass each action meets both types, and the second pass starts again with the
  // forward record after the backward one was seen last.
  for (int pass = 0; pass < 2; ++pass) {
    StringSink out;
    base::Status rendered = render(loaded.value(), list, out);
    EXPECT_TRUE(rendered.ok()) << rendered.error().text;
    EXPECT_EQ(out.str(), expected);
  }
}

// Chains long enough that their code is written in several pieces, with
// names long enough to take two bytes for their length: each step still
// finds its field, from the dot, a variable and a parenthesised pipeline,
// and a chain that breaks far along reports itself whole.
TEST(LongChainTest, EveryStepFindsItsField) {
  const std::string long_name(200, 'n');
  const RecordType type{"link", {"Next", long_name}, {}};
  constexpr int kDepth = 60;
  Value chain;
  // The chain is built from the inside out, since a record needs its Next value when it is made.
  // The innermost link, 60, gets a default Value as its Next, and the outermost is 0, so following
  // Next d times arrives at the link whose text is d.
  for (int depth = kDepth; depth >= 0; --depth) {
    base::Result<Value> link = Value::record(type, {chain, Value::text(std::to_string(depth))});
    ASSERT_TRUE(link.ok());
    chain = link.value();
  }
  // The largest depth reaches the innermost link. A greater one would step into the default Value
  // there, which is not a link.
  for (const int depth : {1, 9, 10, 11, 30, kDepth}) {
    std::string steps;
    for (int i = 0; i < depth; ++i) steps += ".Next";
    steps += "." + long_name;
    // The same steps are taken from the dot, from a variable, from a parenthesised pipeline and as
    // an argument of print. The declaration of $x prints nothing, so the output is the depth four
    // times with single spaces between.
    const std::string text = "{{" + steps + "}} {{$x := .}}{{$x" + steps + "}} {{(.)" + steps +
                             "}} {{print " + steps + "}}";
    const std::string d = std::to_string(depth);
    Rendered rendered = render_text(text, chain);
    EXPECT_EQ(rendered.error, "") << depth;
    EXPECT_EQ(rendered.output, d + " " + d + " " + d + " " + d) << depth;
  }
  std::string broken = "{{.";
  // 45 steps stay inside the 61 links, so the walk fails on the name Nope and not by running out
  // of chain. The Next after it is never reached but still belongs in the reported text.
  for (int i = 0; i < 45; ++i) broken += "Next.";
  broken += "Nope.Next}}";
  Rendered rendered = render_text(broken, chain);
  // Taking 4 off the size drops the two-character delimiter at each end, which leaves the chain
  // exactly as written.
  EXPECT_EQ(rendered.error, error_at(1, 2, broken.substr(2, broken.size() - 4),
                                     "can't evaluate field Nope in type link"));
}

}  // namespace
}  // namespace tmpl::sample
