// Memory that runs out at any moment, made to by an allocator preloaded into
// the binary: every run ends in complete node files or in one entry that
// says memory ran out, and status 1; never an abort, a hang or a signal.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace e2e {
namespace {

const std::string kSite = fixture("site.yaml");
const std::string kTemplate = fixture("node.tmpl");
using namespace fixture_site;  // kFirst, kSecond, kLargeComment
// A spinning run is killed at this much processor time (status 137).
constexpr unsigned long kCpuSeconds = 10;

class AllocationFailure : public testing::Test {
 protected:
  void SetUp() override {
    if (!limits_apply() || failing_allocator().empty()) {
      GTEST_SKIP() << "no preloaded allocator under sanitizers or a wrapper";
    }
    scratch.write("in/site.yaml", kSite);
    scratch.write("in/node.tmpl", kTemplate);
  }
  // A run whose allocations fail as `plan` ("PSAPGEN_FAIL_...=N") says.
  RunResult run(const std::string& plan) {
    return scratch.run(
        {"-data", scratch.path() + "/in/site.yaml", "-template", scratch.path() + "/in/node.tmpl"},
        {.cpu_seconds = kCpuSeconds, .environment = {"LD_PRELOAD=" + failing_allocator(), plan}});
  }
  Scratch scratch;
};

// The buffers that the YAML parser sets up before it reads anything (its
// raw and its decoded input); a parser without them would spin for ever.
struct SetupCase {
  const char* name;
  const char* size;
  bool tag_directive;  // the file has a %TAG directive, which is scanned first
};

class YamlParserSetup : public AllocationFailure, public testing::WithParamInterface<SetupCase> {};

TEST_P(YamlParserSetup, FailsWithOneEntry) {
  const std::string directive =
      GetParam().tag_directive ? "%TAG !e! tag:example.com,2000:\n---\n" : "";
  scratch.write("in/site.yaml", directive + kSite);
  RunResult result = run(std::string("PSAPGEN_FAIL_SIZE=") + GetParam().size);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "[log] yaml: out of memory\n");
  EXPECT_FALSE(scratch.exists("acme"));
}

INSTANTIATE_TEST_SUITE_P(Table, YamlParserSetup,
                         testing::Values(SetupCase{"RawInput", "16384", false},
                                         SetupCase{"DecodedInput", "49152", false},
                                         SetupCase{"RawInputOfTheDirectiveScan", "16384", true},
                                         SetupCase{"DecodedInputOfTheDirectiveScan", "49152",
                                                   true}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// The block that rendered text gathers in grows from 64 KiB to 256 KiB (and
// 4 KiB of slack) once a rendering has filled it. Without memory for the
// larger block, the rendering goes on with the smaller and writes the same.
TEST_F(AllocationFailure, ARenderingGoesOnInItsFirstBlockWithoutMemoryForALargerOne) {
  scratch.write("in/node.tmpl", kTemplate + repeat("{{.SbcCurrent.Hostname}} and a line\n", 4000));
  ASSERT_EQ(run("PSAPGEN_FAIL_SIZE=0").status, 0);
  const std::string first = scratch.read(kFirst);
  const std::string second = scratch.read(kSecond);
  ASSERT_GT(first.size(), std::size_t{64} << 10);
  RunResult result = run("PSAPGEN_FAIL_SIZE=" + std::to_string((256 + 4) << 10));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(scratch.read(kFirst), first);
  EXPECT_EQ(scratch.read(kSecond), second);
}

// One entry alone, that says memory ran out.
bool is_one_out_of_memory_entry(const std::string& err) {
  return err.starts_with("[log] ") && err.find('\n') == err.size() - 1 &&
         err.find("out of memory") != std::string::npos;
}

// From the Nth allocation on, every one fails, for each N in turn until a
// run needs fewer: each point where a run can stop, the reports of running
// out of memory included (they need memory too), ends the same way.
class EveryStopPoint : public AllocationFailure {
 protected:
  void expect_each_ends_in_one_entry() {
    constexpr int kMostAllocations = 20000;
    int unclean = 0;
    int from = 1;
    for (; from <= kMostAllocations && unclean < 5; ++from) {
      RunResult result = run("PSAPGEN_FAIL_FROM=" + std::to_string(from));
      if (result.status == 0) break;
      if (result.status != 1 || !is_one_out_of_memory_entry(result.err)) {
        ++unclean;
        ADD_FAILURE() << "failing from allocation " << from << ": status " << result.status
                      << ", standard error:\n"
                      << result.err;
      }
    }
    ASSERT_EQ(unclean, 0);
    ASSERT_LE(from, kMostAllocations) << "the run never got through";
    EXPECT_GT(from, 100) << "the allocator does not fail as asked";
    EXPECT_NE(scratch.read(kFirst), "");
    EXPECT_NE(scratch.read(kSecond), "");
  }
};

TEST_F(EveryStopPoint, EndsInOneEntry) {
  expect_each_ends_in_one_entry();
}

TEST_F(EveryStopPoint, EndsInOneEntryWithALargeTemplate) {
  scratch.write("in/node.tmpl", kTemplate + kLargeComment);
  expect_each_ends_in_one_entry();
}

}  // namespace
}  // namespace e2e
