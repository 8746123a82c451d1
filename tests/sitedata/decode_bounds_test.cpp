// Hostile inputs end in a bounded, clear error: alias bombs, deep nesting,
// endless repetition reports.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "sitedata/document_reader.h"
#include "sitedata/site_data.h"
#include "sitedata/unmarshal_failures.h"

namespace sitedata {
namespace {

constexpr char kExcessiveAliasing[] = "yaml: document contains excessive aliasing";

// Nine levels of ten merges each: 10^9 mappings to merge if expanded.
std::string merge_bomb(const std::string& use) {
  std::string yaml = "l0: &l0 {a: 1, b: 2, c: 3}\n";
  for (int level = 1; level <= 9; ++level) {
    std::string name = std::to_string(level);
    std::string prev = std::string("*l").append(std::to_string(level - 1));
    yaml.append("l").append(name).append(": &l").append(name).append(" {<<: [");
    for (int i = 0; i < 10; ++i) yaml += (i ? ", " : "") + prev;
    yaml += "]}\n";
  }
  return yaml + use;
}

// One mapping with many keys, used as every item of a long list: each use
// examines all its keys.
std::string wide_alias_list(int width) {
  std::string yaml = "m: &m {";
  for (int i = 0; i < width; ++i) yaml += (i ? ", k" : "k") + std::to_string(i) + ": 1";
  yaml += "}\nsbc:network: [";
  for (int i = 0; i < width; ++i) yaml += i ? ", *m" : "*m";
  return yaml + "]\n";
}

std::string repeat(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string nested_flow_lists(int depth) {
  return repeat("[", depth) + repeat("]", depth);
}

struct BoundCase {
  const char* name;
  std::string yaml;
  std::string error;
};

TEST(DecodeBounds, AliasBombsFailFast) {
  const std::vector<BoundCase> cases = {
      {"merge bomb in labels", merge_bomb("sbc:labels: {<<: *l9}\n"), kExcessiveAliasing},
      {"merge bomb at the top level", merge_bomb("<<: *l9\n"), kExcessiveAliasing},
      {"merge bomb in list items", merge_bomb("sbc:network: [*l9, *l9]\n"), kExcessiveAliasing},
      {"wide mapping in every list item", wide_alias_list(3000), kExcessiveAliasing},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = std::chrono::steady_clock::now();
    auto result = decode(c.yaml);
    auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, c.error);
    EXPECT_LT(elapsed, std::chrono::seconds(5));
  }
}

TEST(DecodeBounds, AliasBombUnderAnIgnoredKeyIsNotExpanded) {
  auto result = decode(merge_bomb("psap:asn: 1\n"));
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(result.value().PsapAsn, "1");
}

TEST(DecodeBounds, ModestAliasUseIsFine) {
  // Two hundred pairs that each merge a shared mapping of defaults.
  std::string yaml = "defaults: &d {ip4: 10.0.0.1/24, note: x, more: y}\nsbc:network:\n";
  for (int i = 0; i < 200; ++i) yaml += "  - {<<: *d, ip6: fd00::" + std::to_string(i) + "}\n";
  yaml += "srx:network: *d_list\n";
  yaml.insert(yaml.find("sbc:network:\n") + 12, " &d_list");
  auto result = decode(yaml);
  ASSERT_TRUE(result.ok()) << result.error().text;
  ASSERT_EQ(result.value().SrxNetwork.size(), 200u);
  EXPECT_EQ(result.value().SrxNetwork[199].IP6, "fd00::199");
  EXPECT_EQ(result.value().SrxNetwork[199].IP4, "10.0.0.1/24");
}

TEST(DecodeBounds, DeepNestingIsAnErrorNotACrash) {
  const std::string too_deep = "yaml: line 1: collections nested deeper than 5000 levels";
  const std::vector<BoundCase> cases = {
      {"flow lists under an ignored key", "other: " + nested_flow_lists(10000) + "\n", too_deep},
      {"flow mappings under an ignored key",
       "other: " + repeat("{a: ", 10000) + "1" + repeat("}", 10000) + "\n", too_deep},
      {"block lists under an ignored key", "other:\n" + repeat("- ", 10000) + "x\n",
       "yaml: line 2: collections nested deeper than 5000 levels"},
      {"flow lists at a decoded key", "psap:asn: " + nested_flow_lists(10000) + "\n", too_deep},
      {"a million levels", nested_flow_lists(1000000), too_deep},
      {"unclosed", repeat("[", 1000000), too_deep},
      {"one level beyond the bound",
       "other: " + nested_flow_lists(static_cast<int>(kMaxNestingDepth)) + "\n", too_deep},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = decode(c.yaml);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, c.error);
  }
}

TEST(DecodeBounds, NestingUpToTheBoundIsRead) {
  // The top-level mapping is the first level.
  std::string yaml =
      "other: " + nested_flow_lists(static_cast<int>(kMaxNestingDepth) - 1) + "\npsap:asn: 1\n";
  auto result = decode(yaml);
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(result.value().PsapAsn, "1");
}

TEST(DecodeBounds, EndlessRepetitionReportsStop) {
  // 1000 equal keys would give 499500 reports.
  auto result = decode(repeat("k: 1\n", 1000));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text,
            "yaml: more than " + std::to_string(kMaxUnmarshalFailures) + " unmarshal errors");
}

TEST(DecodeBounds, ManyDistinctKeysDecodeInLinearTime) {
  std::string yaml;
  for (int i = 0; i < 50000; ++i) yaml += "key" + std::to_string(i) + ": v\n";
  yaml += "psap:asn: 1\nkey7: again\n";
  auto start = std::chrono::steady_clock::now();
  auto result = decode(yaml);
  auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(
      result.error().text,
      "yaml: unmarshal errors:\n  line 50002: mapping key \"key7\" already defined at line 8");
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

}  // namespace
}  // namespace sitedata
