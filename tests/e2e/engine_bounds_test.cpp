// Hostile templates of a few hundred bytes: each ends the run with one clear
// rendering failure and status 1, within 1.2 GB of address space, instead of
// exhausting memory or running for hours; recursion to the depth bound works
// within 200 MB of address space and on a 64 KiB stack. (Their time and peak
// memory are measured by bench/compare.)
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "harness.h"

namespace e2e {
namespace {

const std::string kSite = fixture("site.yaml");
using namespace fixture_site;  // kFirst, kSecond
constexpr int kExitFailure = 1;
constexpr unsigned long kMiB = 1024;  // in KiB, as the limits take them
// A guard against a hang, far above what any case takes.
constexpr double kHangSeconds = 120;

struct Rendered {
  RunResult result;
  std::string first;
  std::string second;
  double seconds;
};

// Renders `text` as t.tmpl under the limits (when they apply).
Rendered render(const std::string& text, unsigned long address_space_kib,
                unsigned long stack_kib = 0) {
  Scratch scratch;
  scratch.write("site.yaml", kSite);
  scratch.write("t.tmpl", text);
  RunOptions options;
  if (limits_apply()) {
    options.address_space_kib = address_space_kib;
    options.stack_kib = stack_kib;
  }
  const auto start = std::chrono::steady_clock::now();
  RunResult result = scratch.run({"-data", "site.yaml", "-template", "t.tmpl"}, options);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return Rendered{result, scratch.read(kFirst), scratch.read(kSecond), took.count()};
}

struct HostileTemplate {
  const char* name;
  std::string text;
  std::string executing;
  std::string element;
  std::string description;
  std::string each_pass = {};  // what each pass writes before the failure
};

void PrintTo(const HostileTemplate& c, std::ostream* os) {
  *os << c.name;
}

const char kWorkBound[] =
    "rendering exceeded 1073741824 units of work (bytes built and written, steps walked)";

const char kMemoryBudget[] =
    "rendering exceeded its memory budget of 1073741824 bytes (texts built and calls in progress)";

// `count` variables declared one after the other.
std::string many_variables(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "{{$v" + std::to_string(i) + " := 1}}";
  return text;
}

class HostileTemplates : public testing::TestWithParam<HostileTemplate> {};

TEST_P(HostileTemplates, EndWithOneRenderingFailure) {
  const HostileTemplate& c = GetParam();
  Rendered run = render(c.text, 1200 * kMiB);
  EXPECT_LT(run.seconds, kHangSeconds);
  EXPECT_EQ(run.result.status, kExitFailure) << run.result.err;
  EXPECT_TRUE(run.result.err.starts_with("[log] template: t.tmpl:1:")) << run.result.err;
  EXPECT_NE(run.result.err.find(": executing \"" + c.executing + "\" at <" + c.element +
                                ">: " + c.description + "\n"),
            std::string::npos)
      << run.result.err;
  EXPECT_EQ(run.result.err.find('\n'), run.result.err.size() - 1) << "one entry";
  if (c.each_pass.empty()) {
    EXPECT_EQ(run.first, "");
  } else {
    EXPECT_EQ(run.first, repeat(c.each_pass, run.first.size() / c.each_pass.size()));
  }
  EXPECT_EQ(run.second, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileTemplates,
    testing::Values(
        HostileTemplate{
            "DoublingRecursion",
            "{{define \"d\"}}{{template \"d\" (print . .)}}{{end}}{{template \"d\" \"ab\"}}", "d",
            "print", kWorkBound},
        HostileTemplate{"FortyPrintfStages",
                        "{{\"ab\"" + repeat(" | printf \"%[1]s%[1]s\"", 40) + "}}", "t.tmpl",
                        "printf", kWorkBound},
        HostileTemplate{"FortyJsStages", "{{\"\\\\\"" + repeat(" | js", 40) + "}}", "t.tmpl", "js",
                        kWorkBound},
        HostileTemplate{"FortyQuotingStages", "{{\"\\\\\"" + repeat(" | printf \"%q\"", 40) + "}}",
                        "t.tmpl", "printf", kWorkBound},
        HostileTemplate{"CallsHoldingManyVariables",
                        "{{define \"r\"}}{{if false}}" + many_variables(330) +
                            "{{end}}{{template \"r\" .}}{{end}}{{template \"r\" .}}",
                        "r", "{{template \"r\" .}}", kMemoryBudget},
        HostileTemplate{"RangeOverAGigabyte",
                        "{{range (printf \"" + repeat("%1000000d", 1000) + "\" " +
                            repeat("1 ", 1000) + ")}}{{end}}",
                        "t.tmpl",
                        "(printf \"" + repeat("%1000000d", 1000) + "\" " + repeat("1 ", 999) + "1)",
                        "range can't iterate over " + std::string(4096, ' ') + "..."},
        HostileTemplate{"TwentySevenRangesAroundAMegabyte",
                        repeat("{{range $.SbcData}}", 27) + "{{len (printf \"%1000000d\" 0)}}" +
                            repeat("{{end}}", 27),
                        "t.tmpl", "printf", kWorkBound, "1000000"}),
    [](const testing::TestParamInfo<HostileTemplate>& table_case) {
      return table_case.param.name;
    });

// A sub-template that walks a text one byte at a time, `bytes` calls deep:
// each call cuts one byte off (slice shares the text, so no level copies it).
std::string walk(int bytes) {
  return "{{define \"s\"}}{{with slice . 1}}{{template \"s\" .}}{{end}}{{end}}"
         "{{template \"s\" (printf \"%" +
         std::to_string(bytes) + "d\" 0)}}done";
}

TEST(Depth, OneHundredThousandCallsWithin64MBAndOneMoreFails) {
  Rendered deepest = render(walk(100000), 64 * kMiB);
  EXPECT_EQ(deepest.result.status, 0) << deepest.result.err;
  EXPECT_EQ(deepest.first, "done");
  EXPECT_EQ(deepest.second, "done");

  Rendered past = render(walk(100001), 64 * kMiB);
  EXPECT_EQ(past.result.status, kExitFailure);
  EXPECT_EQ(past.result.err,
            "[log] template: t.tmpl:1:32: executing \"s\" at <{{template \"s\" .}}>: "
            "exceeded maximum template depth (100000)\n");
}

// The depth bound does not depend on the address space: the endless
// recursion fails at 100000 calls under 200 MB as under any larger limit.
TEST(Depth, EndlessRecursionFailsAtTheBoundUnder200MB) {
  const std::string endless = "{{define \"r\"}}x{{template \"r\" .}}{{end}}{{template \"r\" .}}";
  for (unsigned long mib : {200UL, 2000UL}) {
    Rendered run = render(endless, mib * kMiB);
    EXPECT_EQ(run.result.status, kExitFailure) << mib << " MiB";
    EXPECT_EQ(run.result.err,
              "[log] template: t.tmpl:1:15: executing \"r\" at <{{template \"r\" .}}>: "
              "exceeded maximum template depth (100000)\n")
        << mib << " MiB";
    EXPECT_EQ(run.first, std::string(100000, 'x')) << mib << " MiB";
  }
}

// Nothing in loading or rendering recurses on the machine stack: the deepest
// nesting (constructs and parentheses count together) and the deepest calls
// work under `ulimit -s 64`.
TEST(SmallStack, DeepestNestingAndCallsRenderOn64KiB) {
  const std::string text = repeat("{{with .}}", 5000) + "{{print " + std::string(5000, '(') +
                           ".Client" + std::string(5000, ')') + "}}" + repeat("{{end}}", 5000) +
                           walk(100000);
  Rendered run = render(text, 0, 64);
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.first, "acmedone");
}

// Variables are slots: a hundred thousand of them cost no more than their
// number.
TEST(Variables, OneHundredThousandLoadAndRender) {
  std::string text;
  for (int i = 0; i < 100000; ++i) {
    text += "{{$v" + std::to_string(i) + " := " + std::to_string(i) + "}}";
  }
  for (int i = 0; i < 100000; ++i) text += "{{$v" + std::to_string(i) + "}}";
  Rendered run = render(text, 200 * kMiB);
  EXPECT_LT(run.seconds, kHangSeconds);
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += std::to_string(i);
  EXPECT_EQ(run.first, expected);
}

// An allocation that the system refuses ends the rendering with a clear
// failure, never with an abort.
TEST(TightMemory, ARefusedAllocationIsARenderingFailure) {
  if (!limits_apply()) GTEST_SKIP() << "limits do not apply under sanitizers or a wrapper";
  const std::string text = "{{\"ab\"" + repeat(" | printf \"%[1]s%[1]s\"", 40) + "}}";
  Rendered run = render(text, 200 * kMiB);
  EXPECT_EQ(run.result.status, kExitFailure);
  EXPECT_TRUE(run.result.err.starts_with("[log] template: t.tmpl:1:")) << run.result.err;
  EXPECT_TRUE(run.result.err.ends_with(": executing \"t.tmpl\" at <printf>: out of memory\n"))
      << run.result.err;
}

}  // namespace
}  // namespace e2e
