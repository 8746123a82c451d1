// The bounds of one rendering: the memory its own texts and calls hold, the
// work it does (bytes built and written, instructions run), and how each
// ends the rendering in the fixed form, naming the bound. Small bounds keep
// the cases quick; the defaults are exercised end to end.
#include <gtest/gtest.h>

#include <string>

#include "sample_model.h"

namespace tmpl::sample {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

struct Outcome {
  std::string output;
  std::string error;
};

Outcome render_with(const std::string& text, const Value& data, const RenderLimits& limits) {
  base::Result<Template> loaded = parse("t.tmpl", text);
  if (!loaded) return Outcome{"", "load: " + loaded.error().text};
  StringSink sink;
  base::Status status = render(loaded.value(), data, sink, limits);
  return Outcome{sink.str(), status ? "" : status.error().text};
}

RenderLimits memory_limit(std::size_t bytes) {
  RenderLimits limits;
  limits.max_memory = bytes;
  return limits;
}

RenderLimits work_limit(std::uint64_t units) {
  RenderLimits limits;
  limits.max_work = units;
  return limits;
}

RenderLimits step_limit(std::uint64_t steps) {
  RenderLimits limits;
  limits.max_steps = steps;
  return limits;
}

std::string memory_error(std::size_t bytes) {
  return "rendering exceeded its memory budget of " + std::to_string(bytes) +
         " bytes (texts built and calls in progress)";
}

std::string work_error(std::uint64_t units) {
  return "rendering exceeded " + std::to_string(units) +
         " units of work (bytes built and written, steps walked)";
}

std::string step_error(std::uint64_t steps) {
  return "rendering exceeded " + std::to_string(steps) + " steps (runaway recursion or loops?)";
}

// `piece` `times` times over.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Texts that double at each step: each ends at the memory budget, at the
// built-in that would pass it, with nothing printed.
struct GrowthCase {
  const char* what;
  std::string text;
  std::string element;
  std::string executing;
};

void PrintTo(const GrowthCase& c, std::ostream* os) {
  *os << c.what;
}

class GrowthTest : public testing::TestWithParam<GrowthCase> {};

TEST_P(GrowthTest, StopsAtTheMemoryBudget) {
  const GrowthCase& c = GetParam();
  Outcome outcome = render_with(c.text, model(), memory_limit(4 * kMiB));
  EXPECT_EQ(outcome.output, "");
  EXPECT_TRUE(outcome.error.starts_with("template: t.tmpl:1:")) << outcome.error;
  EXPECT_NE(outcome.error.find(": executing \"" + c.executing + "\" at <" + c.element + ">: "),
            std::string::npos)
      << outcome.error;
  EXPECT_TRUE(outcome.error.ends_with(memory_error(4 * kMiB))) << outcome.error;
}

const GrowthCase kGrowth[] = {
    {"doubling recursion",
     "{{define \"d\"}}{{template \"d\" (print . .)}}{{end}}{{template \"d\" \"ab\"}}", "print",
     "d"},
    {"printf stages", "{{\"ab\"" + repeat(" | printf \"%[1]s%[1]s\"", 40) + "}}", "printf",
     "t.tmpl"},
    {"js stages", "{{\"\\\\\"" + repeat(" | js", 40) + "}}", "js", "t.tmpl"},
    {"quoting stages", "{{\"\\\\\"" + repeat(" | printf \"%q\"", 40) + "}}", "printf", "t.tmpl"},
};
INSTANTIATE_TEST_SUITE_P(Texts, GrowthTest, testing::ValuesIn(kGrowth));

// Texts built and dropped again give their memory back: a loop can build
// far more than the budget in all, a little at a time.
TEST(MemoryBudgetTest, TextsThatDieGiveTheirMemoryBack) {
  std::string text = "{{range .SbcData}}";
  for (int i = 0; i < 20; ++i) text += "{{len (printf \"%1000000d\" 0)}} ";
  text += "{{end}}";
  Outcome outcome = render_with(text, model(), memory_limit(2 * kMiB));
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.output, repeat("1000000 ", 40));
}

// Sub-template calls hold memory too: a template whose calls each keep many
// variables stops at the budget, not at the depth bound.
TEST(MemoryBudgetTest, CountsTheVariablesOfCallsInProgress) {
  std::string body;
  for (int i = 0; i < 200; ++i)
    body += "{{$v" + std::to_string(i) + " := " + std::to_string(i) + "}}";
  const std::string text =
      "{{define \"r\"}}" + body + "{{template \"r\" .}}{{end}}{{template \"r\" 1}}";
  Outcome outcome = render_with(text, model(), memory_limit(4 * kMiB));
  const std::size_t call = text.find("{{template \"r\" .}}");
  EXPECT_EQ(outcome.error, error_at(1, static_cast<int>(call), "{{template \"r\" .}}",
                                    memory_error(4 * kMiB), "r"));
}

// html, js and urlquery print operands that are not one text before they
// escape them: that printing is held to the budget too, and its failure is
// the call's.
TEST(MemoryBudgetTest, PrintingOperandsToEscapeIsCounted) {
  const std::string text = "{{$t := printf \"%1000000d\" 0}}{{html 1 $t}}";
  Outcome outcome = render_with(text, model(), memory_limit(1500000));
  EXPECT_EQ(outcome.error,
            error_at(1, static_cast<int>(text.find("html")), "html", memory_error(1500000)));
  EXPECT_EQ(outcome.output, "");
}

// Cutting a text or a list shares its storage: walking a long text one byte
// at a time by recursion holds no copies.
TEST(MemoryBudgetTest, SlicesShareTheirStorage) {
  const std::string text =
      "{{define \"s\"}}{{if .}}{{template \"s\" (slice . 1)}}{{end}}{{end}}"
      "{{template \"s\" .}}done";
  Outcome outcome =
      render_with(text, Value::text(std::string(99999, 'x')), memory_limit(16 * kMiB));
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.output, "done");
}

// Work that is bounded in memory but not in time: nested loops around a
// printf that builds a megabyte stop at the work bound.
TEST(WorkBoundTest, BytesBuiltCount) {
  const std::string text = repeat("{{range $.SbcData}}", 27) + "{{len (printf \"%1000000d\" 0)}}" +
                           repeat("{{end}}", 27);
  Outcome outcome = render_with(text, model(), work_limit(64 * kMiB));
  const std::size_t at = text.find("printf");
  EXPECT_EQ(outcome.error, error_at(1, static_cast<int>(at), "printf", work_error(64 * kMiB)));
  EXPECT_LE(outcome.output.size(), 64 * 8u);
}

// Bytes written count: a loop that prints much text stops at the bound, with
// no more written than the bound and one pass of the template's text.
TEST(WorkBoundTest, BytesWrittenCount) {
  const std::string piece(1000, 'y');
  const std::string text = repeat("{{range $.SbcData}}", 20) + piece + repeat("{{end}}", 20);
  Outcome outcome = render_with(text, model(), work_limit(kMiB));
  EXPECT_NE(outcome.error.find(work_error(kMiB)), std::string::npos) << outcome.error;
  EXPECT_TRUE(outcome.error.starts_with("template: t.tmpl:1:"));
  EXPECT_LE(outcome.output.size(), kMiB + piece.size());
  EXPECT_GE(outcome.output.size(), kMiB / 2);
}

// A piece of text that passes the bound is named in the error as a value
// would be shown: cut after 4096 bytes.
TEST(WorkBoundTest, ALongTextPieceIsNamedCut) {
  std::string piece(5001, 'y');
  piece[0] = '\n';
  const std::string text = repeat("{{range $.SbcData}}", 20) + piece + repeat("{{end}}", 20);
  Outcome outcome = render_with(text, model(), work_limit(kMiB));
  const int column = static_cast<int>(20 * std::string("{{range $.SbcData}}").size());
  EXPECT_EQ(outcome.error, error_at(1, column, piece.substr(0, 4096) + "...", work_error(kMiB)));
}

// The text that html prints from its operands before escaping it counts as
// built, beside the escaped text itself.
TEST(WorkBoundTest, BytesPrintedToEscapeCount) {
  const std::string text = repeat("{{range $.SbcData}}", 4) +
                           "{{len (html 1 (printf \"%1000000d\" 0))}}" + repeat("{{end}}", 4);
  Outcome outcome = render_with(text, model(), work_limit(56 * kMiB));
  EXPECT_NE(outcome.error.find(work_error(56 * kMiB)), std::string::npos) << outcome.error;
}

// A short piece of text that passes a bound is named alone, without the
// template text that follows it.
TEST(WorkBoundTest, AShortTextPieceIsNamedAsWritten) {
  Outcome outcome = render_with("{{.Client}}\nab{{.Client}}", model(), step_limit(1));
  EXPECT_EQ(outcome.output, "c");
  EXPECT_EQ(outcome.error, error_at(1, 11, "\nab", step_error(1)));
}

// Bytes compared count: comparing a long text over and over stops at the
// bound, though nothing more is built or written.
TEST(WorkBoundTest, BytesComparedCount) {
  const std::string text = "{{$t := printf \"%100000d\" 0}}" + repeat("{{range $.SbcData}}", 10) +
                           "{{if eq $t $t}}{{end}}" + repeat("{{end}}", 10);
  Outcome outcome = render_with(text, model(), work_limit(64 * kMiB));
  const std::size_t at = text.find("eq");
  EXPECT_EQ(outcome.error, error_at(1, static_cast<int>(at), "eq", work_error(64 * kMiB)));
  EXPECT_EQ(outcome.output, "");
}

// Instructions count: a loop that builds and writes nothing still ends.
TEST(WorkBoundTest, InstructionsCount) {
  const std::string text =
      repeat("{{range $.SbcData}}", 30) + "{{$x := 1}}" + repeat("{{end}}", 30);
  RenderLimits limits = work_limit(100000);
  Outcome outcome = render_with(text, model(), limits);
  EXPECT_NE(outcome.error.find(work_error(100000)), std::string::npos) << outcome.error;
}

// A built-in that builds nothing still checks the bound once it has run:
// the instruction that called it is what passed the bound, so it is named.
TEST(WorkBoundTest, ABuiltinThatBuildsNothingIsNamedAtTheBound) {
  // 16 units: the chain's instruction and its one name, then most of the
  // call's instruction.
  for (const std::string name : {"len", "not", "eq"}) {
    const std::string text = "{{" + name + " .Client" + (name == "eq" ? " \"c\"}}" : "}}");
    Outcome outcome = render_with(text, model(), work_limit(16));
    EXPECT_EQ(outcome.output, "") << text;
    EXPECT_EQ(outcome.error, error_at(1, 2, name, work_error(16))) << text;
  }
}

TEST(WorkBoundTest, WithinTheBoundRendersWhole) {
  Outcome outcome =
      render_with("{{range .SbcData}}{{printf \"%5d\" .Idx}}{{end}}", model(), work_limit(10000));
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.output, "    1    2");
}

// An action that prints a chain of field names is one step, whether the
// chain starts at the dot or at a variable: the bound stops at the action
// after the last one it allows, naming it.
class PrintedChainStepTest : public testing::TestWithParam<const char*> {};

TEST_P(PrintedChainStepTest, EachActionIsOneStep) {
  const std::string action = GetParam();
  Outcome outcome = render_with(repeat(action, 5), model(), step_limit(3));
  EXPECT_EQ(outcome.output, repeat("sbc0-p.c.d", 3));
  const std::string element = action.substr(2, action.size() - 4);
  EXPECT_EQ(outcome.error,
            error_at(1, static_cast<int>(3 * action.size() + 2), element, step_error(3)));
}

INSTANTIATE_TEST_SUITE_P(Chains, PrintedChainStepTest,
                         testing::Values("{{.SbcCurrent.Hostname}}", "{{$.SbcCurrent.Hostname}}",
                                         "{{(.SbcCurrent).Hostname}}"));

// Control structures count a step each where they start, and break and
// continue each time they run: the bound stops at the step after the last
// one it allows, naming it.
struct StepCase {
  const char* what;
  std::string text;
  std::string output;
  int column;
  std::string element;
};

void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.what;
}

class ControlStepTest : public testing::TestWithParam<StepCase> {};

TEST_P(ControlStepTest, CountsOneStepEach) {
  Outcome outcome = render_with(GetParam().text, model(), step_limit(3));
  EXPECT_EQ(outcome.output, GetParam().output);
  EXPECT_EQ(outcome.error, error_at(1, GetParam().column, GetParam().element, step_error(3)));
}

const StepCase kControlSteps[] = {
    {"if", repeat("{{if 0}}{{end}}", 4), "", 45, "{{if 0}}"},
    {"with", repeat("{{with 0}}{{end}}", 4), "", 51, "{{with 0}}"},
    {"range", repeat("{{range .SbcData}}{{end}}", 4), "", 75, "{{range .SbcData}}"},
    {"continue, at each pass", "{{range .SbcData}}{{continue}}{{end}}x", "", 37, "x"},
    {"break", "{{range .SbcData}}{{break}}{{end}}xy{{.Client}}", "xy", 38, ".Client"},
};
INSTANTIATE_TEST_SUITE_P(Control, ControlStepTest, testing::ValuesIn(kControlSteps));

// Values nested deeper than the stack can print end the rendering instead
// of the process.
TEST(StackBoundTest, DeeplyNestedValuesFailToPrint) {
  Value nested = Value::integer(1);
  for (int i = 0; i < 200000; ++i) nested = Value::list({nested});
  Outcome outcome = render_with("a{{.}}", nested, RenderLimits{});
  EXPECT_EQ(outcome.output, "a");
  EXPECT_EQ(outcome.error, error_at(1, 3, ".", "values nested too deep for the stack"));
  // Let go of the list one level at a time.
  while (nested.kind() == Kind::List && !nested.as_list().items.empty()) {
    Value inner = nested.as_list().items[0];
    nested = std::move(inner);
  }
}

}  // namespace
}  // namespace tmpl::sample
