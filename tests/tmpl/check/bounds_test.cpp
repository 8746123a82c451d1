// The checks hold to the bounds of loading: constructs and parentheses as
// deep as a template may nest them, many variables and many definitions are
// checked on a small stack, with the findings they must give.
#include <gtest/gtest.h>

#include <string>

#include "../small_stack.h"
#include "check_fixture.h"
#include "tmpl/detail/parser.h"

namespace tmpl::checks {
namespace {

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(CheckBoundsTest, DeepNestingOnASmallStack) {
  constexpr int kDepth = detail::kMaxNesting - 1;
  // An outer variable assigned in every construct, and read at the bottom
  // and after them all.
  const std::string ifs = "{{$x := 1}}" + repeated("{{if .Client}}{{$x = .Client}}", kDepth) +
                          "{{$x.Foo}}" + repeated("{{end}}", kDepth) + "{{$x.Bar}}";
  const std::string ranges = "{{$x := 1}}" +
                             repeated("{{range $.SbcData}}{{$x = $.Client}}{{$y := .}}", kDepth) +
                             "{{$x}}" + repeated("{{end}}", kDepth);
  const std::string parens =
      "{{print " + repeated("(", kDepth) + ".Nope" + repeated(")", kDepth) + "}}";
  std::vector<Finding> in_ifs;
  std::vector<Finding> in_ranges;
  std::vector<Finding> in_parens;
  ASSERT_TRUE(stack_test::run_with_stack(std::size_t{64} * 1024, [&] {
    in_ifs = errors_of(ifs);
    in_ranges = findings_of(ranges);
    in_parens = errors_of(parens);
  }));
  // At the bottom every if ran, and $x holds a text; after them all, it may
  // still hold 1 (no if ran): no one description.
  ASSERT_EQ(in_ifs.size(), 1U);
  EXPECT_EQ(in_ifs[0].message, "can't evaluate field Foo in type string");
  // Every $y is never read: one warning each, and nothing else.
  EXPECT_EQ(in_ranges.size(), static_cast<std::size_t>(kDepth));
  ASSERT_EQ(in_parens.size(), 1U);
  EXPECT_EQ(in_parens[0].message, "can't evaluate field Nope in type psapData");
}

TEST(CheckBoundsTest, ManyVariablesAndDefinitions) {
  std::string variables;
  for (int i = 0; i < 20000; ++i) variables += "{{$v" + std::to_string(i) + " := .Client}}";
  for (int i = 0; i < 20000; i += 2) variables += "{{if $v" + std::to_string(i) + "}}{{end}}";
  EXPECT_EQ(findings_of(variables).size(), 10000U);  // the odd ones are never read

  // A chain of definitions, each calling the next with its dot's field.
  std::string chain;
  for (int i = 0; i < 2000; ++i) {
    chain += "{{define \"d" + std::to_string(i) + "\"}}{{.Hostname}}{{template \"d" +
             std::to_string(i + 1) + "\" .}}{{end}}";
  }
  chain += "{{define \"d2000\"}}{{.Nope}}{{end}}{{template \"d0\" .SbcCurrent}}";
  const std::vector<Finding> errors = errors_of(chain);
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_EQ(errors[0].message, "can't evaluate field Nope in type nodeData");
}

// A definition called with more kinds than it is checked for one by one is
// checked once more for all the others together, as values of any kind.
TEST(CheckBoundsTest, PassesPerDefinitionAreBounded) {
  std::string text = "{{define \"d\"}}{{.Nope}}{{end}}";
  for (int i = 0; i < 40; ++i) {
    text += "{{template \"d\" slice .SbcData 0 " + std::to_string(i % 3) + "}}";
    text += "{{template \"d\" (index .SbcData " + std::to_string(i % 2) + ")}}";
    text += "{{template \"d\" " + std::to_string(i) + "}}";
  }
  EXPECT_FALSE(findings_of(text).empty());
  EXPECT_LE(findings_of(text).size(), kMaxCheckPasses + 1);
}

}  // namespace
}  // namespace tmpl::checks
