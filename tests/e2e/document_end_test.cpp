// Where the first document of a site data file ends. It ends at "...", at the
// "---" of a next document, or at the end of the file: content that follows
// its root node with none of these still belongs to it, where YAML allows
// none, so the run stops with that syntax error alone, before anything is
// printed or created. After an explicit end, nothing that follows is read.
#include <gtest/gtest.h>

#include "harness.h"

namespace e2e {
namespace {

const std::string kSite = fixture("site.yaml");
const std::string kTemplate = "asn=[{{.ASN}}]";

struct TrailingCase {
  const char* name;
  std::string site;
  std::string err;  // the one entry
};

void PrintTo(const TrailingCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kNoDocumentStart = "did not find expected <document start>\n";

const TrailingCase kTrailing[] = {
    // Every line indented but the last three: the root mapping ends before
    // them, and the repeated key and the bad flag there must not go unseen.
    {"IndentedFileThenKeysAtTheMargin",
     "  psap:dns:name: ber1\n"
     "  psap:dns:domain: psap.example.net\n"
     "  sbc:network:\n"
     "    - {ip6: fd00:10::11/64, ip4: 10.1.2.11/24}\n"
     "    - {ip6: fd00:10::12/64, ip4: 10.1.2.12/24}\n"
     "  srx:network:\n"
     "    - {ip6: fd00:10::1/64, ip4: 10.1.2.1/24}\n"
     "    - {ip6: fd00:10::2/64, ip4: 10.1.2.2/24}\n"
     "  sbc:labels:\n"
     "    zel:client: acme\n"
     "psap:asn: 65001\n"
     "sbc:labels:\n"
     "  zel:app:dns: maybe\n",
     "[log] yaml: line 11: " + kNoDocumentStart},
    {"OneBlankBeforeTheFirstKey", " " + kSite, "[log] yaml: line 2: " + kNoDocumentStart},
    {"TwoByteOrderMarks", "\xef\xbb\xbf\xef\xbb\xbf" + kSite,
     "[log] yaml: line 2: " + kNoDocumentStart},
    {"FlowMappingThenTextOnItsLine", "{psap:asn: 65001} trailing\n",
     "[log] yaml: line 1: " + kNoDocumentStart},
    {"FlowMappingThenABlockKey", "{psap:asn: 65001}\nsbc:labels: {zel:app:dns: maybe}\n",
     "[log] yaml: line 2: " + kNoDocumentStart},
    // A syntax error, not the type failure of a scalar at the top level.
    {"QuotedScalarThenAKey", "\"65001\"\npsap:asn: 65001\n",
     "[log] yaml: line 2: " + kNoDocumentStart},
    {"ExplicitStartThenIndentedRootThenAKey", "---\n  psap:asn: 1\npsap:dns:name: x\n",
     "[log] yaml: line 3: " + kNoDocumentStart},
};

class ContentAfterTheRoot : public testing::TestWithParam<TrailingCase> {};

TEST_P(ContentAfterTheRoot, StopsWithTheSyntaxErrorAlone) {
  const TrailingCase& c = GetParam();
  Scratch scratch;
  scratch.write("s.yaml", c.site);
  scratch.write("t.tmpl", kTemplate);
  std::vector<std::string> before = scratch.listing();

  RunResult result = scratch.run({"-data", "s.yaml", "-template", "t.tmpl"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(scratch.listing(), before) << "a failed run left files behind";
}

INSTANTIATE_TEST_SUITE_P(Table, ContentAfterTheRoot, testing::ValuesIn(kTrailing),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

struct EndedCase {
  const char* name;
  std::string after;  // what follows the site file's first document
};

void PrintTo(const EndedCase& c, std::ostream* os) {
  *os << c.name;
}

const EndedCase kEnded[] = {
    {"EndMarkerThenAnything", "...\n  psap:asn: 1\n{[}\n"},
    {"EndMarkerThenARepeatedKey", "...\npsap:asn: 1\npsap:asn: 2\n"},
    {"NextDocumentWithASyntaxError", "---\npsap:asn: 2\nkey: [unclosed\nmore: {\n"},
    {"NextDocumentWithTypeFailures", "---\npsap:asn: [2]\nsbc:labels: {zel:app:dns: maybe}\n"},
    {"CommentsAndBlankLines", "\n# the end\n\n"},
};

class EndedFirstDocument : public testing::TestWithParam<EndedCase> {};

TEST_P(EndedFirstDocument, DecodesTheFirstDocumentAlone) {
  Scratch scratch;
  scratch.write("s.yaml", kSite + GetParam().after);
  scratch.write("t.tmpl", kTemplate);

  RunResult result = scratch.run({"-data", "s.yaml", "-template", "t.tmpl"});

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(scratch.read(fixture_site::kFirst), "asn=[65001]");
  EXPECT_EQ(scratch.read(fixture_site::kSecond), "asn=[65001]");
}

INSTANTIATE_TEST_SUITE_P(Table, EndedFirstDocument, testing::ValuesIn(kEnded),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace e2e
