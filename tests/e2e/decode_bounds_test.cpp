// Hostile site data files of one or two megabytes: each one ends the run
// with one clear entry and status 1, within 200 MB of address space and a
// 128 KiB stack, instead of running for minutes, exhausting memory or
// dying of a signal. (Their time is measured by the decode benchmark.)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "harness.h"

namespace e2e {
namespace {

const std::string kTemplate = std::string(PSAPGEN_EXAMPLES) + "/sbc.yaml.tmpl";
constexpr int kExitFailure = 1;
constexpr unsigned long kAddressSpaceKib = 200UL << 10;
constexpr unsigned long kStackKib = 128;
constexpr std::size_t kMiB = std::size_t{1} << 20;

const char kExcessiveAliasing[] = "[log] yaml: document contains excessive aliasing\n";

// A flow list of `count` copies of `item`.
std::string flow_list(const std::string& item, std::size_t count) {
  std::string list = "[";
  list.append(repeat(item + ", ", count - 1)).append(item).append("]");
  return list;
}

// `count` %TAG directives, each with a handle of its own.
std::string tag_directives(std::size_t count) {
  std::string directives;
  for (std::size_t i = 0; i < count; ++i) directives += "%TAG !t" + std::to_string(i) + "! x\n";
  return directives;
}

// Decodes `site` under the limits and gives what the run left.
RunResult decode_run(const std::string& site) {
  Scratch scratch;
  scratch.write("site.yaml", site);
  RunOptions options;
  if (limits_apply()) {
    options.address_space_kib = kAddressSpaceKib;
    options.stack_kib = kStackKib;
  }
  RunResult result = scratch.run({"-data", "site.yaml", "-template", kTemplate}, options);
  EXPECT_TRUE(scratch.listing() == std::vector<std::string>{"site.yaml"});
  EXPECT_EQ(result.out, "");
  return result;
}

struct HostileFile {
  const char* name;
  std::string site;
  std::string err;
};

void PrintTo(const HostileFile& c, std::ostream* os) {
  *os << c.name;
}

class HostileSiteData : public testing::TestWithParam<HostileFile> {};

TEST_P(HostileSiteData, EndsWithOneClearEntry) {
  RunResult result = decode_run(GetParam().site);
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.err, GetParam().err);
}

const std::string kLongKey(kMiB, 'k');
const std::string kLongNumber(kMiB, '1');

INSTANTIATE_TEST_SUITE_P(
    Decode, HostileSiteData,
    testing::Values(
        // An anchored 1 MB key used as a key 460 times through aliases once
        // asked for 100 GB of report text.
        HostileFile{"AliasedLongKey",
                    "x:\n  ? &a " + kLongKey + "\n  : 1\n" + repeat("*a : 1\n", 460),
                    kExcessiveAliasing},
        // A 1 MB key merged 100,000 times once took minutes and succeeded.
        HostileFile{"MergedLongKey",
                    "a: &a\n  ? " + kLongNumber +
                        "\n  : 1\nsbc:network: " + flow_list("{<<: *a}", 100000) + "\n",
                    kExcessiveAliasing},
        // A pair with a 1 MB text in 100,000 list items would fill 100 GB.
        HostileFile{"AliasedLongText",
                    "p: &p {ip6: " + kLongKey + "}\nsbc:network: " + flow_list("*p", 100000) + "\n",
                    kExcessiveAliasing},
        HostileFile{
            "NestedDeep",
            "other: " + repeat("[", 5000) + repeat("a,", 1000000) + "a" + repeat("]", 5000) + "\n",
            "[log] yaml: line 1: collections nested deeper than 100 levels\n"},
        HostileFile{"NestedDeepInBlocks", repeat("- ", 1000000) + "a\n",
                    "[log] yaml: line 1: collections nested deeper than 100 levels\n"},
        // Each %TAG directive is compared with all those before it.
        HostileFile{"TagDirectives", tag_directives(150000) + "---\n",
                    "[log] yaml: line 65: more than 64 %TAG directives\n"}),
    [](const testing::TestParamInfo<HostileFile>& test) { return std::string(test.param.name); });

// The lines of an entry, without the first.
std::vector<std::string> entry_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t start = err.find('\n');
  while (start != std::string::npos && start + 1 < err.size()) {
    std::size_t end = err.find('\n', start + 1);
    lines.push_back(err.substr(start + 1, end - start - 1));
    start = end;
  }
  return lines;
}

// 400,000 equal keys give 80 billion repeated-key failures: the entry lists
// those that fit in 16 MiB and gives the number of the others.
TEST(LongReports, EndWithTheNumberOfFailuresNotListed) {
  constexpr std::uint64_t kKeys = 400000;
  RunResult result = decode_run(repeat("k: 1\n", kKeys));
  EXPECT_EQ(result.status, kExitFailure);
  ASSERT_EQ(result.err.rfind("[log] yaml: unmarshal errors:\n", 0), 0u);
  std::vector<std::string> lines = entry_lines(result.err);
  ASSERT_GT(lines.size(), 250000u);
  EXPECT_LT(result.err.size(), (std::size_t{16} << 20) + 100);
  EXPECT_EQ(lines[0], "  line 2: mapping key \"k\" already defined at line 1");
  EXPECT_EQ(lines[lines.size() - 2], "  line " + std::to_string(lines.size()) +
                                         ": mapping key \"k\" already defined at line 1");
  std::uint64_t failures = kKeys * (kKeys - 1) / 2;
  EXPECT_EQ(lines.back(), "  ... and " + std::to_string(failures - (lines.size() - 1)) +
                              " more unmarshal errors");
}

TEST(LongReports, WithinTheBoundAreListedWhole) {
  constexpr std::size_t kItems = 100001;
  RunResult result = decode_run("sbc:network: " + flow_list("1", kItems) + "\n");
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_TRUE(result.err ==
              "[log] yaml: unmarshal errors:\n" +
                  repeat("  line 1: cannot unmarshal !!int `1` into AddressPair\n", kItems))
      << result.err.substr(0, 200);
}

// Decoding needs several times the memory of reading: some limit lets the
// file be read and then stops its decoding, which ends in a decode error.
TEST(DecodeMemory, RunningOutIsADecodeError) {
  if (!limits_apply()) GTEST_SKIP() << "limits do not apply under sanitizers or a wrapper";
  Scratch scratch;
  scratch.write("site.yaml",
                "sbc:network:\n" + repeat("  - {ip6: fd00::1/64, ip4: 10.0.0.1/24}\n", 400000));
  bool decode_failed = false;
  for (unsigned long mib = 16; mib <= 256; mib *= 2) {
    RunResult result = scratch.run({"-data", "site.yaml", "-template", kTemplate},
                                   {.address_space_kib = mib << 10});
    EXPECT_TRUE(result.status == 0 || result.status == kExitFailure) << mib << " MiB";
    EXPECT_EQ(result.err.find("[log] "), 0u) << mib << " MiB: " << result.err;
    if (result.err == "[log] yaml: out of memory\n") decode_failed = true;
  }
  EXPECT_TRUE(decode_failed);
}

}  // namespace
}  // namespace e2e
