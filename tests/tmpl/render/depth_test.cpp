// Sub-template calls nest up to the limit and fail clearly one past it,
// without exhausting the machine stack. The countdown record used for that
// also shows chains through methods that take no arguments.
#include <gtest/gtest.h>

#include <string>

#include "../small_stack.h"
#include "sample_model.h"

namespace tmpl::sample {
namespace {

// A record that counts down: Left, and Next giving the record one lower.
const RecordType& countdown_type();

Value countdown(std::int64_t left) {
  return Value::record(countdown_type(), {Value::integer(left)}).value();
}

const RecordType& countdown_type() {
  static const RecordType type{
      "countdown",
      {"Left"},
      {Method{"Next", {}, [](const Value& self, std::span<const Value>) -> base::Result<Value> {
                return countdown(self.as_record().fields[0].as_int() - 1);
              }}}};
  return type;
}

TEST(MethodChainTest, MethodsWithoutArgumentsChain) {
  EXPECT_EQ(render_text("{{.Next.Next.Left}} {{(.Next).Left}}", countdown(5)).output, "3 4");
  EXPECT_EQ(render_text("{{.Next.Left 1}}", countdown(5)).error,
            error_at(1, 2, ".Next.Left", "Left is not a method but has arguments"));
  EXPECT_EQ(render_text("{{.Next 1}}", countdown(5)).error,
            error_at(1, 2, ".Next", "wrong number of args for Next: want 0 got 1"));
}

// "r" calls itself until Left is 0: Left + 1 nested calls in all.
const std::string kCountdown =
    "{{define \"r\"}}{{if .Left}}{{template \"r\" .Next}}{{end}}{{end}}{{template \"r\" .}}";

TEST(DepthTest, NestsToTheLimit) {
  Rendered rendered = render_text(kCountdown, countdown(99999));
  EXPECT_EQ(rendered.error, "");
}

TEST(DepthTest, OneCallPastTheLimitFails) {
  Rendered rendered = render_text(kCountdown, countdown(100000));
  std::size_t call = kCountdown.find("{{template \"r\" .Next}}");
  EXPECT_EQ(rendered.error, error_at(1, static_cast<int>(call), "{{template \"r\" .Next}}",
                                     "exceeded maximum template depth (100000)", "r"));
}

TEST(DepthTest, EndlessRecursionFailsAfterWritingEachLevel) {
  Rendered rendered =
      render_text("{{define \"r\"}}x{{template \"r\"}}{{end}}{{template \"r\"}}", Value());
  EXPECT_EQ(rendered.error,
            error_at(1, 15, "{{template \"r\"}}", "exceeded maximum template depth (100000)", "r"));
  EXPECT_EQ(rendered.output, std::string(100000, 'x'));
}

TEST(DepthTest, DeepCallsInsideDeepNesting) {
  // Every level holds nested conditions as well as the call.
  std::string body = "{{if .Left}}";
  for (int i = 0; i < 2; ++i) body += "{{with .}}";
  body += "{{template \"r\" .Next}}";
  for (int i = 0; i < 2; ++i) body += "{{end}}";
  body += "{{end}}";
  Rendered rendered =
      render_text("{{define \"r\"}}" + body + "{{end}}{{template \"r\" .}}", countdown(99999));
  EXPECT_EQ(rendered.error, "");
}

// Rendering keeps calls, nested constructs and parenthesised pipelines off
// the machine stack: the deepest of each renders on a thread with a 64 KiB
// stack.
TEST(SmallStackTest, DeepestNestingRendersOnASmallStack) {
  std::string constructs;
  for (int i = 0; i < 10000; ++i) constructs += "{{with .}}";
  constructs += "{{.}}";
  for (int i = 0; i < 10000; ++i) constructs += "{{end}}";
  const std::string parens =
      "{{print " + std::string(10000, '(') + "1" + std::string(10000, ')') + "}}";
  Rendered nested;
  Rendered parenthesised;
  Rendered calls;
  ASSERT_TRUE(stack_test::run_with_stack(std::size_t{64} * 1024, [&] {
    nested = render_text(constructs, Value::integer(7));
    parenthesised = render_text(parens, Value());
    calls = render_text(kCountdown, countdown(99999));
  }));
  EXPECT_EQ(nested.error, "");
  EXPECT_EQ(nested.output, "7");
  EXPECT_EQ(parenthesised.error, "");
  EXPECT_EQ(parenthesised.output, "1");
  EXPECT_EQ(calls.error, "");
}

// Work that grows exponentially with the text (a sub-template calling itself
// twice per level) stops at the step bound instead of running for hours.
TEST(StepBudgetTest, RunawayWorkStopsWithAClearError) {
  const std::string text =
      "{{define \"r\"}}{{if .}}{{template \"r\" slice . 1}}{{template \"r\" slice . 1}}"
      "{{end}}{{end}}{{template \"r\" .}}";
  base::Result<Template> loaded = parse("t.tmpl", text);
  ASSERT_TRUE(loaded.ok());
  StringSink sink;
  base::Status status =
      render(loaded.value(), Value::text(std::string(60, 'x')), sink, RenderLimits{100000});
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(status.error().text.starts_with("template: t.tmpl:1:"));
  EXPECT_TRUE(status.error().text.ends_with(
      ": rendering exceeded 100000 steps (runaway recursion or loops?)"))
      << status.error().text;
}

TEST(StepBudgetTest, WorkWithinTheBoundRenders) {
  base::Result<Template> loaded = parse("t.tmpl", "a{{.}}b{{if .}}c{{end}}");
  ASSERT_TRUE(loaded.ok());
  StringSink sink;
  // Three pieces at the top (text, action, text), the if, and its text.
  EXPECT_TRUE(render(loaded.value(), Value::integer(1), sink, RenderLimits{5}).ok());
  EXPECT_EQ(sink.str(), "a1bc");
  StringSink short_sink;
  EXPECT_FALSE(render(loaded.value(), Value::integer(1), short_sink, RenderLimits{4}).ok());
}

}  // namespace
}  // namespace tmpl::sample
