// A large template is loaded in two parts at once, cut at a top-level action
// near its middle. Wherever the cut falls, and whether the second part is
// taken in or dropped, the template must load, render and fail exactly as
// when it is read in one go.
#include "tmpl/detail/load_in_parts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sample_model.h"
#include "tmpl/detail/compiler.h"
#include "tmpl/detail/evaluator.h"
#include "tmpl/detail/template_set.h"

namespace tmpl::detail {
namespace {

// What a load gives: its error, or what rendering it against the sample
// model writes and its error.
std::string outcome(const std::string& text, const LoadWay& way, const RenderLimits& limits = {}) {
  base::Result<std::shared_ptr<const TemplateSet>> loaded = build_template_set("t.tmpl", text, way);
  if (!loaded) return "load: " + loaded.error().text;
  StringSink sink;
  Evaluator evaluator(*loaded.value(), sink, limits);
  base::Status rendered = evaluator.run(sample::model());
  return sink.str() + "|" + (rendered ? "" : rendered.error().text);
}

LoadWay cut_at(std::size_t at, std::size_t first_room) {
  return LoadWay{.parts = LoadWay::Parts::Given, .cut = Cut{at, first_room}};
}

const LoadWay kOneGo{.parts = LoadWay::Parts::One};

struct PartsCase {
  const char* what;
  std::string text;
};

void PrintTo(const PartsCase& c, std::ostream* os) {
  *os << c.what;
}

class LoadInPartsTest : public testing::TestWithParam<PartsCase> {};

// Cut at every byte: at each action's opening the second part may be taken
// in, anywhere else it must be dropped.
TEST_P(LoadInPartsTest, LoadsAsInOneGoWhereverCut) {
  const std::string& text = GetParam().text;
  const std::string expected = outcome(text, kOneGo);
  for (std::size_t at = 0; at <= text.size(); ++at) {
    EXPECT_EQ(outcome(text, cut_at(at, part_room(at))), expected) << "cut at " << at;
  }
}

// A first part whose code outgrows its room drops the second part.
TEST_P(LoadInPartsTest, LoadsAsInOneGoWhenTheFirstPartOutgrowsItsRoom) {
  const std::string& text = GetParam().text;
  const std::string expected = outcome(text, kOneGo);
  for (std::size_t at = 0; at <= text.size(); ++at) {
    EXPECT_EQ(outcome(text, cut_at(at, CodeWriter::kBridgeBytes + at / 4)), expected)
        << "cut at " << at;
  }
}

const PartsCase kCases[] = {
    {"text and chains", "a{{.Client}}b\n{{.SbcCurrent.Hostname}} {{$.ASN}}{{.}}c"},
    {"trim markers at the cut", "a  {{- .Client -}}  b  {{- .ASN}}\n  {{.Client -}}\n  x"},
    {"constructs",
     "{{range $i, $n := .SbcData}}{{$i}}={{$n.Hostname}};{{end}}|"
     "{{if eq .SbcCurrent.Idx 1}}one{{else if .ASN}}asn{{else}}none{{end}}|"
     "{{with .ClusterNetPrefixIp6}}{{.}}{{end}}|{{range .SrxData}}{{break}}{{end}}"},
    {"a definition before the cut and calls after it",
     "{{define \"n\"}}<{{.Hostname}}>{{end}}{{template \"n\" .SbcCurrent}}"
     "{{range .SbcData}}{{template \"n\" .}}{{end}}{{template \"n\" .SbcCurrent}}"},
    {"a definition after the cut",
     "{{.Client}}{{template \"n\" .}}{{define \"n\"}}[{{.ASN}}]{{end}}x"},
    {"a block after the cut", "{{.Client}}{{block \"b\" .}}{{.ASN}}{{end}}{{template \"b\" .}}"},
    {"an empty main template", "{{define \"a\"}}x{{end}} \n {{define \"b\"}}y{{end}}  "},
    {"a main template of blanks and one action", "  {{define \"t.tmpl\"}}x{{end}}  {{.Client}}  "},
    {"variables", "{{$x := .Client}}{{$x}}{{if .ASN}}{{$y := 1}}{{$y}}{{end}}{{$x = 2}}{{$x}}"},
    {"variables declared in constructs",
     "{{range $i, $e := .SbcData}}{{$i}}{{end}}{{if 1}}{{$z := 3}}{{$z}}{{end}}{{.Client}}"},
    {"texts with escapes, pooled",
     "{{print \"a\\tb\"}}{{.Client}}{{print \"c\\nd\" .ASN}}{{\"e\\tf\"}}"},
    {"methods and functions",
     "{{$.Inc 1}}{{printf \"%s-%03d\" .Client 7}}{{len .SbcData}}{{$.Inc $.Inc}}"},
    {"comments", "{{/* a {{.X}} */}}{{.Client}}{{- /* b */ -}} {{.ASN}}{{/* c */}}"},
    {"texts that hold delimiters", "{{print \"}}{{\"}}{{.Client}}{{print `{{.A}}`}}{{.ASN}}"},
    {"a load failure in the second part", "{{.Client}}{{.ASN}}{{if}}{{end}}"},
    {"a load failure in the first part", "{{nope}}{{.Client}}{{.ASN}}"},
    {"an unclosed construct", "{{.Client}}{{range .SbcData}}{{.Idx}}"},
    {"an end too many", "{{.Client}}{{end}}{{.ASN}}"},
    {"an undefined variable after the cut", "{{.Client}}{{$nope}}{{.ASN}}"},
    {"a rendering failure after the cut", "{{.Client}}\n{{.ASN}}\n{{.Nope}}"},
    {"a call of an undefined template", "{{.Client}}{{template \"nope\" .}}"},
    {"break outside a range", "{{.Client}}{{break}}"},
    {"nested ranges", "{{range .SbcData}}{{range $.SrxData}}{{.Idx}}{{end}}{{end}}{{.Client}}"},
};
INSTANTIATE_TEST_SUITE_P(Templates, LoadInPartsTest, testing::ValuesIn(kCases));

// The bounds of a rendering meet it at the same point: passing from the
// first part's code to the second's costs no work or step.
TEST(LoadInPartsBoundsTest, MeetsEveryBoundWhereTheOneGoLoadDoes) {
  const std::string text = "a{{.Client}}b{{range .SbcData}}{{.Idx}}{{end}}c{{$.ASN}}d{{.Client}}e";
  for (std::size_t at = text.find("{{"); at != std::string::npos; at = text.find("{{", at + 1)) {
    const LoadWay in_parts = cut_at(at, part_room(at));
    for (std::uint64_t bound = 0; bound < 400; ++bound) {
      RenderLimits work;
      work.max_work = bound;
      RenderLimits steps;
      steps.max_steps = bound;
      EXPECT_EQ(outcome(text, in_parts, work), outcome(text, kOneGo, work))
          << "cut at " << at << ", work bound " << bound;
      EXPECT_EQ(outcome(text, in_parts, steps), outcome(text, kOneGo, steps))
          << "cut at " << at << ", step bound " << bound;
    }
  }
}

// Where the loader cuts: the first action at the top level from the given
// byte on, past comments; nowhere after a top-level declaration, or in a
// template without such an action.
TEST(FindCutTest, FindsTheFirstTopLevelActionFromAByte) {
  struct Case {
    std::string text;
    std::size_t from;
    std::string cut_before;  // the text from the cut on starts so; empty: nowhere
  };
  const Case cases[] = {
      {"{{.A}}{{.B}}{{.C}}", 1, "{{.B}}"},
      {"{{.A}}{{.B}}", 0, "{{.A}}{{.B}}"},
      {"{{if .A}}{{.B}}{{end}}{{.C}}", 1, "{{.C}}"},
      {"{{range .L}}{{if .A}}{{.B}}{{end}}{{end}}{{- .C}}", 1, "{{- .C}}"},
      {"{{with .A}}{{else}}{{.B}}{{end}}x{{.C}}", 1, "{{.C}}"},
      {"{{define \"d\"}}{{.B}}{{end}}{{.C}}", 1, "{{.C}}"},
      {"{{/* {{.A}} */}}{{.C}}", 1, "{{.C}}"},
      {"{{.A \"}}\"}}{{.C}}", 1, "{{.C}}"},
      {"{{.A}}{{end}}{{.C}}", 1, ""},
      {"{{$x := 1}}{{.B}}", 1, ""},
      {"{{$x = 1}}{{.B}}", 1, ""},
      {"{{if 1}}{{$x := 1}}{{end}}{{.B}}", 1, "{{.B}}"},
      {"{{.A}}{{.B", 1, "{{.B"},
      {"{{.A}} no more actions", 1, ""},
  };
  for (const Case& c : cases) {
    const std::size_t at = find_cut(c.text, c.from);
    if (c.cut_before.empty()) {
      EXPECT_EQ(at, std::string_view::npos) << c.text;
    } else {
      ASSERT_NE(at, std::string_view::npos) << c.text;
      EXPECT_TRUE(std::string_view(c.text).substr(at).starts_with(c.cut_before)) << c.text;
    }
  }
}

// A template of kLoadInPartsFromBytes and more is loaded in two parts: the
// second part's code starts above the first part's room.
TEST(LoadInPartsTest, TakesALargeTemplateInTwoParts) {
  std::string text = "{{define \"n\"}}{{.Hostname}}{{end}}";
  while (text.size() < kLoadInPartsFromBytes + 1000) {
    text += "{{range $i, $n := .SbcData}}{{$i}} {{template \"n\" $n}}\n{{end}}{{.Client}}\n";
  }
  const std::size_t cut = find_cut(text, text.size() / 2 + text.size() / 32);
  ASSERT_NE(cut, std::string_view::npos);
  base::Result<std::shared_ptr<const TemplateSet>> in_parts = build_template_set("t.tmpl", text);
  ASSERT_TRUE(in_parts) << in_parts.error().text;
  EXPECT_GT(in_parts.value()->code.size(), part_room(cut));
  EXPECT_EQ(outcome(text, LoadWay{}), outcome(text, kOneGo));
}

}  // namespace
}  // namespace tmpl::detail
