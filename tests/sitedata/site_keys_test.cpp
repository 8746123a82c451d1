// The keys decode() reads, where they stand in a file, and the problems of a
// decode error one by one.
#include "sitedata/site_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sitedata/site_data.h"

namespace sitedata {
namespace {

// Checks three helpers around decode(): the table of keys it reads, the line of each such key in a
// given file, and the splitting of an error text into single problems. The results are turned into
// short strings and compared as whole lists, so order counts as well as content. The key lines go
// through lines_of(), while the problems come from real decode() errors and from one error text
// built by hand.
TEST(SiteKeys, ListsEveryKeyDecodeReadsByLevel) {
  std::vector<std::string> listed;
  for (const SiteKey& key : site_keys()) {
    // Level, key and value kind, with the enums as their numbers. Level 0 is the top of the file,
    // 1 the labels, 2 an address pair; value 0 is a text, 1 a flag, 2 a list of pairs, 3 the
    // labels. Reordering an enum breaks this list.
    listed.push_back(std::to_string(static_cast<int>(key.level)) + " " + std::string(key.key) +
                     " " + std::to_string(static_cast<int>(key.value)));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"0 psap:dns:name 0",
                                              "0 psap:dns:domain 0",
                                              "0 psap:asn 0",
                                              "0 ssh:key:name 0",
                                              "0 ssh:key:string 0",
                                              "0 cluster:net:prefix:ip6 0",
                                              "0 sbc:network 2",
                                              "0 srx:network 2",
                                              "0 sbc:labels 3",
                                              "1 zel:hostname 0",
                                              "1 zel:component 0",
                                              "1 zel:client 0",
                                              "1 zel:owner 0",
                                              "1 zel:stage 0",
                                              "1 zel:app:envoy 1",
                                              "1 zel:app:frr 1",
                                              "1 zel:app:msq 1",
                                              "1 zel:app:rtpengine 1",
                                              "1 zel:app:kamailio 1",
                                              "1 zel:app:dns 1",
                                              "2 ip6 0",
                                              "2 ip4 0"}));
}

// Writes each key as its line and a path, such as "4 sbc:labels/zel:client" or "8
// sbc:network/0/ip6", so that equal key names at different places stay apart.
std::vector<std::string> lines_of(const std::string& yaml) {
  std::vector<std::string> out;
  for (const KeyLine& line : key_lines(yaml)) {
    std::string where(line.key);
    if (line.level == KeyLevel::Labels) where = "sbc:labels/" + where;
    if (line.level == KeyLevel::AddressPair) {
      where = std::string(line.list) + "/" + std::to_string(line.item) + "/" + where;
    }
    out.push_back(std::to_string(line.line) + " " + where);
  }
  return out;
}

TEST(KeyLines, GivesTheLineOfEveryKeyReadInFileOrder) {
  // Differs from the next input only in the missing anchor and the name of the alias; that one
  // failure discards the keys already passed too.
  EXPECT_EQ(lines_of("other: 1\n"
                     "'psap:asn': 7\n"
                     "sbc:labels:\n"
                     "  zel:client: acme\n"
                     "  zel:Client: no\n"
                     "sbc:network:\n"
                     "  - ~\n"
                     "  - {ip6: a, ip4: b}\n"
                     "  -\n"
                     "    ip4: c\n"
                     "srx:network: *none\n"),
            std::vector<std::string>{});  // the unknown alias stops the read
  EXPECT_EQ(
      lines_of("other: 1\n"
               "'psap:asn': 7\n"
               "sbc:labels:\n"
               "  zel:client: acme\n"
               "  zel:Client: no\n"
               "sbc:network: &n\n"
               "  - ~\n"
               "  - {ip6: a, ip4: b}\n"
               "  -\n"
               "    ip4: c\n"
               "srx:network: *n\n"),
      (std::vector<std::string>{"2 psap:asn", "3 sbc:labels", "4 sbc:labels/zel:client",
                                "6 sbc:network", "8 sbc:network/0/ip6", "8 sbc:network/0/ip4",
                                "10 sbc:network/1/ip4", "11 srx:network", "8 srx:network/0/ip6",
                                "8 srx:network/0/ip4", "10 srx:network/1/ip4"}));
}

// A syntax error, an empty text and a list at the top level give the same empty result, so a
// caller cannot tell them apart by it.
TEST(KeyLines, IsEmptyForAFileThatDoesNotRead) {
  EXPECT_TRUE(key_lines("psap:asn: [\n").empty());
  EXPECT_TRUE(key_lines("").empty());
  EXPECT_TRUE(key_lines("- psap:asn: 1\n").empty());
}

struct ProblemCase {
  const char* name;
  std::string yaml;
  std::vector<std::string> problems;  // "LINE message"
};

TEST(DecodeProblems, SplitsAnErrorIntoItsProblemsWithTheirLines) {
  const ProblemCase cases[] = {
      {"syntax", "psap:asn: 1\njust words\npsap:dns:name: x\n", {"2 could not find expected ':'"}},
      {"characters", "psap:asn: \xff\n", {"0 invalid leading UTF-8 octet"}},
      {"alias", "psap:asn: *a\n", {"0 unknown anchor 'a' referenced"}},
      {"collected",
       "sbc:labels:\n  zel:app:dns: maybe\npsap:asn: [1]\nsbc:network:\n  - {ip6: a, ip6: b}\n",
       {"2 cannot unmarshal !!str `maybe` into bool", "3 cannot unmarshal !!seq into string",
        "5 mapping key \"ip6\" already defined at line 5"}},
  };
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode(c.yaml);
    ASSERT_FALSE(decoded.ok());
    std::vector<std::string> problems;
    for (const DecodeProblem& problem : decode_problems(decoded.error())) {
      problems.push_back(std::to_string(problem.line) + " " + problem.message);
    }
    EXPECT_EQ(problems, c.problems);
  }
}

TEST(DecodeProblems, KeepsTheCountOfFailuresNotListedWithoutALine) {
  base::Error error{
      "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!seq into string\n"
      "  ... and 12 more unmarshal errors"};
  std::vector<DecodeProblem> problems = decode_problems(error);
  // Stops here on a wrong size, as the checks below index the second element.
  ASSERT_EQ(problems.size(), 2U);
  EXPECT_EQ(problems[1].line, 0U);
  EXPECT_EQ(problems[1].message, "... and 12 more unmarshal errors");
}

}  // namespace
}  // namespace sitedata
