// Hostile inputs end in a bounded, clear error: alias bombs, deep nesting,
// endless repetition reports.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sitedata/document_reader.h"
#include "sitedata/site_data.h"
#include "sitedata/tag_directives.h"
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
  const std::string levels = std::to_string(kMaxNestingDepth) + " levels";
  const std::string too_deep = "yaml: line 1: collections nested deeper than " + levels;
  const std::vector<BoundCase> cases = {
      {"flow lists under an ignored key", "other: " + nested_flow_lists(10000) + "\n", too_deep},
      {"flow mappings under an ignored key",
       "other: " + repeat("{a: ", 10000) + "1" + repeat("}", 10000) + "\n", too_deep},
      {"block lists under an ignored key", "other:\n" + repeat("- ", 10000) + "x\n",
       "yaml: line 2: collections nested deeper than " + levels},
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

std::string tag_directives(std::size_t count) {
  std::string yaml;
  for (std::size_t i = 0; i < count; ++i) yaml += "%TAG !t" + std::to_string(i) + "! tag:x:\n";
  return yaml;
}

// ASCII text in UTF-16 with its byte order mark.
std::string utf16(std::string_view ascii, bool big_endian) {
  std::string out = big_endian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
  for (char c : ascii) {
    if (big_endian) out += '\0';
    out += c;
    if (!big_endian) out += '\0';
  }
  return out;
}

TEST(DecodeBounds, TagDirectivesAreBounded) {
  std::string fitting = tag_directives(kMaxTagDirectives) + "--- {psap:asn: !t0!x 1}\n";
  auto result = decode(fitting);
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(result.value().PsapAsn, "1");

  const std::string too_many = "yaml: line " + std::to_string(kMaxTagDirectives + 1) +
                               ": more than " + std::to_string(kMaxTagDirectives) +
                               " %TAG directives";
  const std::vector<BoundCase> cases = {
      {"one beyond the bound", tag_directives(kMaxTagDirectives + 1) + "---\npsap:asn: 1\n",
       too_many},
      {"a file of directives", tag_directives(100000) + "---\n", too_many},
      {"UTF-16, little end first",
       utf16(tag_directives(kMaxTagDirectives + 1) + "---\npsap:asn: 1\n", false), too_many},
      {"UTF-16, big end first",
       utf16(tag_directives(kMaxTagDirectives + 1) + "---\npsap:asn: 1\n", true), too_many},
      {"directives under a version directive",
       "%YAML 1.1\n" + tag_directives(kMaxTagDirectives + 1) + "---\n",
       "yaml: line " + std::to_string(kMaxTagDirectives + 2) + ": more than " +
           std::to_string(kMaxTagDirectives) + " %TAG directives"},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto failed = decode(c.yaml);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().text, c.error);
  }
}

// The parser writes a %TAG prefix out in front of every tag that uses its
// handle: a long prefix used over and over fails as soon as the tags' text
// passes its bound, instead of costing its length times its uses.
TEST(DecodeBounds, LongTagPrefixesUsedOverAndOverFailFast) {
  const std::string prefix(std::size_t{1} << 20, 'a');
  const std::string yaml =
      "%TAG !e! tag:" + prefix + ":\n---\nx: [" + repeat("!e!x 1,", 150000) + "]\n";
  const auto start = std::chrono::steady_clock::now();
  auto failed = decode(yaml);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text, "yaml: line 3: document contains excessive tag text");
  EXPECT_LT(took.count(), 60) << "a guard against the old hours, not a timing";
}

TEST(DecodeBounds, TagsWithinTheirBoundAreRead) {
  // Each tag is as long as a third of the file: three of them fit.
  const std::string prefix(std::size_t{1} << 20, 'a');
  auto result = decode("%TAG !e! tag:" + prefix + ":\n---\npsap:asn: !!str 1\nx: [" +
                       repeat("!e!x 1,", 3) + "]\n");
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(result.value().PsapAsn, "1");
}

// The tags may come to exactly four bytes per byte of the file plus the
// spare bytes; one byte more fails at the tag that passes the bound.
TEST(DecodeBounds, TheTagTextBoundHoldsToTheByte) {
  const std::string prefix(std::size_t{1} << 20, 'a');
  const std::size_t tag_size = 4 + prefix.size() + 2;  // "tag:" prefix ":x"
  constexpr int kUses = 21;                            // past the bound without a suffix
  // The last tag's name is `suffix` bytes long and a comment of `comment`
  // bytes ends the file.
  auto file = [&](std::size_t suffix, std::size_t comment) {
    return "%TAG !e! tag:" + prefix + ":\n---\nx: [" + repeat("!e!x 1, ", kUses - 1) + "!e!" +
           std::string(suffix, 'x') + " 1]\n#" + std::string(comment, 'c') + "\n";
  };
  auto tag_bytes = [&](std::size_t suffix) {
    return (kUses - 1) * tag_size + tag_size - 1 + suffix;
  };
  for (long over : {0L, 1L}) {
    SCOPED_TRACE(over);
    // Each byte of suffix adds one byte of tag and four of bound; each byte
    // of comment four of bound.
    const long base =
        static_cast<long>(4 * file(0, 0).size() + kSpareTagBytes) - static_cast<long>(tag_bytes(0));
    ASSERT_LT(base, 0);
    std::size_t comment = 0;
    while ((-over - base - 4 * static_cast<long>(comment)) % 3 != 0) ++comment;
    const auto suffix =
        static_cast<std::size_t>((-over - base - 4 * static_cast<long>(comment)) / 3);
    const std::string yaml = file(suffix, comment);
    ASSERT_EQ(tag_bytes(suffix), 4 * yaml.size() + kSpareTagBytes + static_cast<std::size_t>(over));
    auto result = decode(yaml);
    if (over == 0) {
      ASSERT_TRUE(result.ok()) << result.error().text;
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().text, "yaml: line 3: document contains excessive tag text");
    }
  }
}

TEST(DecodeBounds, TagDirectivesOfLaterDocumentsAreNotRead) {
  auto result = decode("psap:asn: 1\n...\n" + tag_directives(100000) + "---\n");
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(result.value().PsapAsn, "1");
}

TEST(DecodeBounds, NestingUpToTheBoundIsRead) {
  // The top-level mapping is the first level.
  std::string yaml =
      "other: " + nested_flow_lists(static_cast<int>(kMaxNestingDepth) - 1) + "\npsap:asn: 1\n";
  auto result = decode(yaml);
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(result.value().PsapAsn, "1");
}

// The lines of a report, without the first.
std::vector<std::string> report_lines(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t start = report.find('\n');
  while (start != std::string::npos) {
    std::size_t end = report.find('\n', start + 1);
    lines.push_back(report.substr(start + 1, end == std::string::npos ? end : end - start - 1));
    start = end;
  }
  return lines;
}

TEST(DecodeBounds, ALongReportEndsWithTheCountOfFailuresNotListed) {
  // 400,000 equal keys give about 8e10 reports: the report lists as many as
  // fit and counts the rest.
  constexpr std::uint64_t kKeys = 400000;
  auto result = decode(repeat("k: 1\n", static_cast<int>(kKeys)));
  ASSERT_FALSE(result.ok());
  const std::string& report = result.error().text;
  std::vector<std::string> lines = report_lines(report);
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(report.rfind("yaml: unmarshal errors:\n", 0), 0u);
  EXPECT_EQ(lines[0], "  line 2: mapping key \"k\" already defined at line 1");
  EXPECT_EQ(lines[1], "  line 3: mapping key \"k\" already defined at line 1");
  std::uint64_t listed = lines.size() - 1;
  std::uint64_t pairs = kKeys * (kKeys - 1) / 2;
  EXPECT_EQ(lines.back(), "  ... and " + std::to_string(pairs - listed) + " more unmarshal errors");
  std::size_t listed_bytes = report.size() - lines.back().size() - 1;
  EXPECT_LE(listed_bytes, kMaxReportBytes);
  // The next line would not have fitted.
  EXPECT_GT(listed_bytes + lines[lines.size() - 2].size() + 1, kMaxReportBytes);
}

TEST(DecodeBounds, AReportWithinTheBoundIsListedWhole) {
  // 100,001 type failures in one list, about 6 MB of report.
  constexpr int kItems = 100001;
  auto result = decode("sbc:network: [" + repeat("1, ", kItems - 1) + "1]\n");
  ASSERT_FALSE(result.ok());
  std::vector<std::string> lines = report_lines(result.error().text);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kItems));
  for (const std::string& line : lines) {
    ASSERT_EQ(line, "  line 1: cannot unmarshal !!int `1` into AddressPair");
  }
}

// A key repeated once gives a report of one line; its length decides
// whether the line is listed or only counted, to the byte.
TEST(DecodeBounds, TheReportBoundHoldsToTheByte) {
  const std::string head = "yaml: unmarshal errors:\n  line 3: mapping key ";
  const std::string tail = " already defined at line 1";
  // The key in quotes: a quote and a backslash take two bytes each.
  const std::string start = "a\"b\\c";
  const std::size_t quoted_start = 1 + 1 + 2 + 1 + 2 + 1;
  const std::size_t closing_quote = 1;
  const std::size_t fitting =
      kMaxReportBytes - head.size() - quoted_start - closing_quote - tail.size();
  for (std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(extra);
    std::string key = start + std::string(fitting + extra, 'k');
    auto result = decode("? " + key + "\n: 1\n? " + key + "\n: 2\n");
    ASSERT_FALSE(result.ok());
    if (extra == 0) {
      EXPECT_EQ(result.error().text.size(), kMaxReportBytes);
      // Not EXPECT_EQ: a failure would print 16 MiB.
      EXPECT_TRUE(result.error().text == head + quote(key) + tail);
    } else {
      EXPECT_EQ(result.error().text, "yaml: unmarshal errors:\n  ... and 1 more unmarshal error");
    }
  }
}

struct AliasCase {
  const char* name;
  std::string yaml;
};

// Uses of an alias pay for the bytes they expand: a long text repeated
// through aliases fails fast instead of filling memory or taking quadratic
// time.
TEST(DecodeBounds, LongTextsUsedOverAndOverThroughAliasesFail) {
  const std::string long_text(std::size_t{1} << 20, 'k');
  const std::string long_number(std::size_t{1} << 20, '1');
  auto items = [](const std::string& item, int count) {
    return "[" + repeat(item + ", ", count - 1) + item + "]";
  };
  const std::vector<AliasCase> cases = {
      {"a long key used as a key through aliases",
       "x:\n  ? &a " + long_text + "\n  : 1\n" + repeat("*a : 1\n", 460)},
      {"a mapping with a long key merged into many items",
       "a: &a\n  ? " + long_number + "\n  : 1\nsbc:network: " + items("{<<: *a}", 100000) + "\n"},
      {"a pair with a long text in many items",
       "p: &p {ip6: " + long_text + "}\nsbc:network: " + items("*p", 1000) + "\n"},
      {"a long text in many fields",
       "t: &t " + long_text + "\nsbc:network: " + items("{ip6: *t, ip4: *t}", 100) + "\n"},
  };
  for (const AliasCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = std::chrono::steady_clock::now();
    auto result = decode(c.yaml);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, kExcessiveAliasing);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

TEST(DecodeBounds, ModerateExpansionThroughAliasesIsFine) {
  // A 1 KB text used 2,000 times: 2 MB expanded from a small file.
  std::string yaml = "t: &t " + std::string(1000, 'x') + "\nsbc:network:\n";
  for (int i = 0; i < 1000; ++i) yaml += "  - {ip6: *t, ip4: *t}\n";
  auto result = decode(yaml);
  ASSERT_TRUE(result.ok()) << result.error().text;
  ASSERT_EQ(result.value().SbcNetwork.size(), 1000u);
  EXPECT_EQ(result.value().SbcNetwork[999].IP4, std::string(1000, 'x'));
}

// The visits allowed grow with the nodes of the file: each of 50,000 uses
// of a small pair costs a few visits, well within ten per node, though far
// more than the spare visits alone.
TEST(DecodeBounds, ManyUsesOfASmallAliasAreFine) {
  constexpr int kUses = 50000;
  auto result =
      decode("p: &p {ip6: a, ip4: b}\nsbc:network: [" + repeat("*p, ", kUses - 1) + "*p]\n");
  ASSERT_TRUE(result.ok()) << result.error().text;
  ASSERT_EQ(result.value().SbcNetwork.size(), static_cast<std::size_t>(kUses));
  EXPECT_EQ(result.value().SbcNetwork.back().IP4, "b");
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
