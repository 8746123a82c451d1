// The diagnostics of templates and site data files: psapgen's own texts,
// each placed on the bytes it is about.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lsp/site_diagnostics.h"
#include "lsp/template_diagnostics.h"

namespace lsp {
namespace {

// A diagnostic as "[begin,end) code: message".
std::string shown(std::string_view text, const Diagnostic& d) {
  // The text that the range covers is put between the range and the code. The end is exclusive and
  // substr takes a length, hence the subtraction. A test thus checks the offsets and the bytes
  // they select together.
  std::ostringstream out;
  out << "[" << d.range.begin << "," << d.range.end << ") "
      << text.substr(d.range.begin, d.range.end - d.range.begin) << " | " << d.code << ": "
      << d.message;
  return out.str();
}

// Runs the site checks and expects each finding to be an error, so the tests below need not
// compare severities.
std::vector<std::string> site(const std::string& text) {
  const base::Result<std::vector<Diagnostic>> found = site_diagnostics(text);
  EXPECT_TRUE(found);
  std::vector<std::string> out;
  for (const Diagnostic& d : found.value()) {
    EXPECT_EQ(d.severity, Severity::Error);
    out.push_back(shown(text, d));
  }
  return out;
}

// Leaves the severity unchecked, because the template checks also give warnings. The test that has
// one looks at it directly.
std::vector<std::string> templ(const std::string& text) {
  const base::Result<std::vector<Diagnostic>> found = template_diagnostics("t.tmpl", text);
  EXPECT_TRUE(found);
  std::vector<std::string> out;
  for (const Diagnostic& d : found.value()) out.push_back(shown(text, d));
  return out;
}

// Both address lists have exactly the two entries required, so removing one is enough for a
// finding. Tests edit a copy, and their expected offsets count the bytes of this text.
const std::string kGoodSite =
    "psap:dns:name: bern\n"
    "sbc:network:\n"
    "  - {ip6: a, ip4: b}\n"
    "  - {ip6: c, ip4: d}\n"
    "srx:network:\n"
    "  - {ip6: e, ip4: f}\n"
    "  - {ip6: g, ip4: h}\n"
    "sbc:labels:\n"
    "  zel:client: acme\n";

TEST(SiteDiagnostics, AGoodFileHasNone) {
  EXPECT_TRUE(site(kGoodSite).empty());
}

// Both failures are reported in one pass, without a complaint about the short lists beside them.
// The range leaves out indentation: 12 bytes of "sbc:labels:\n" and 2 spaces put the first at 14.
// The duplicate key is marked where it is repeated, while its message names the line of the first
// definition.
TEST(SiteDiagnostics, CollectedFailuresEachOnTheirLine) {
  EXPECT_EQ(
      site("sbc:labels:\n"
           "  zel:app:envoy: maybe\n"
           "sbc:network:\n"
           "  - ip6: a\n"
           "    ip6: b\n"),
      (std::vector<std::string>{
          "[14,34) zel:app:envoy: maybe | site-data: cannot unmarshal !!str `maybe` into bool",
          "[63,69) ip6: b | site-data: mapping key \"ip6\" already defined at line 4"}));
}

// The first line takes 12 bytes and the tab is byte 12. The range starts at 13 because the tab
// counts as indentation.
TEST(SiteDiagnostics, SyntaxFailureOnItsLine) {
  EXPECT_EQ(
      site("psap:asn: 1\n"
           "\tsbc:network:\n"),
      (std::vector<std::string>{
          "[13,25) sbc:network: | site-data: found a tab character that violates indentation"}));
}

// The message for an unknown anchor carries no line, so the first line stands in for it.
TEST(SiteDiagnostics, FailureWithoutALineOnTheFirstLine) {
  EXPECT_EQ(site("psap:asn: *nowhere\n"),
            (std::vector<std::string>{
                "[0,18) psap:asn: *nowhere | site-data: unknown anchor 'nowhere' referenced"}));
}

TEST(SiteDiagnostics, LinesCountedAsTheDecoderCountsThem) {
  // Lines break at "\r\n", a lone "\r" and U+0085 too.
  EXPECT_EQ(site("a: 1\r\nb: 2\rc: 3\xC2\x85sbc:labels:\n  zel:app:frr: 7\n"),
            (std::vector<std::string>{
                "[31,45) zel:app:frr: 7 | site-data: cannot unmarshal !!int `7` into bool"}));
}

// 21 is the length of the removed entry with its line feed. The finding covers the key with its
// colon, from 75 to 87, as the missing entry has no place of its own.
TEST(SiteDiagnostics, ShortAddressListOnItsKey) {
  std::string text = kGoodSite;
  text.replace(text.find("  - {ip6: g, ip4: h}\n"), 21, "");
  EXPECT_EQ(site(text), (std::vector<std::string>{
                            "[75,87) srx:network: | site-data: site data: srx:network needs at "
                            "least 2 entries, it has 1"}));
}

// There is no key to mark, so the first line is used. Both lists are absent but one finding is
// expected, for sbc:network.
TEST(SiteDiagnostics, AbsentListOnTheFirstLine) {
  EXPECT_EQ(
      site("psap:asn: 1\n"),
      (std::vector<std::string>{"[0,11) psap:asn: 1 | site-data: site data: sbc:network needs "
                                "at least 2 entries, it has 0"}));
}

// The range takes in the value as well as the key, unlike that of a short list, whose key has its
// line to itself.
TEST(SiteDiagnostics, UnsafeNameOnItsKey) {
  std::string text = kGoodSite;
  text.replace(text.find("acme"), 4, "a/b");
  EXPECT_EQ(site(text), (std::vector<std::string>{
                            "[144,159) zel:client: a/b | site-data: site data: zel:client "
                            "must not contain \"/\" or a NUL byte, or be \"..\""}));
}

// The range starts at the unclosed "{{", at 15 + 6 = 21, and ends before the line feed.
TEST(TemplateDiagnostics, LoadFailureAtItsColumnToTheLineEnd) {
  EXPECT_EQ(templ("ok {{.Client}}\nhost: {{ .SbcCurrent.Hostname\n"),
            (std::vector<std::string>{"[21,44) {{ .SbcCurrent.Hostname | load: unclosed action"}));
}

// The first line takes 4 bytes including the "\r", and the "{{" takes 2, so the name starts at 6.
// Site files differ here: a lone "\r" ends a line there.
TEST(TemplateDiagnostics, LinesCountedAtLineFeedsAlone) {
  // psapgen counts a line at "\n" only: the lone "\r" leaves this on line 2.
  EXPECT_EQ(
      templ("a\rb\n{{nofunc 1}}\n"),
      (std::vector<std::string>{"[6,16) nofunc 1}} | load: function \"nofunc\" not defined"}));
}

// Findings of the checks cover just the field, while load failures run to the end of the line. The
// second starts at 43: 23 bytes of the first line, 18 of the range action and 2 of "{{".
TEST(TemplateDiagnostics, FindingsOfTheChecksWithTheirCheckAndNotes) {
  const std::string text = "a: {{.SbcCurrent.IP6}}\n{{range .SrxData}}{{.Ip6Nomask}}{{end}}\n";
  const base::Result<std::vector<Diagnostic>> found = template_diagnostics("t.tmpl", text);
  ASSERT_TRUE(found);
  // Must stop the test on failure, since the entries are indexed below.
  ASSERT_EQ(found.value().size(), 2U);
  EXPECT_EQ(shown(text, found.value()[0]),
            "[5,20) .SbcCurrent.IP6 | field: can't evaluate field IP6 in type nodeData");
  EXPECT_EQ(found.value()[0].severity, Severity::Error);
  ASSERT_EQ(found.value()[0].notes.size(), 1U);
  EXPECT_EQ(found.value()[0].notes[0].message, "did you mean Ip6?");
  EXPECT_EQ(found.value()[0].notes[0].range, found.value()[0].range);
  EXPECT_EQ(shown(text, found.value()[1]),
            "[43,53) .Ip6Nomask | always-empty: Ip6Nomask is always empty in the items of SrxData");
  EXPECT_EQ(found.value()[1].severity, Severity::Warning);
}

TEST(TemplateDiagnostics, ALoadingTemplateHasNone) {
  EXPECT_TRUE(templ("{{range .SbcData}}{{.Hostname}}{{end}}\n").empty());
}

// The breaks take 2, 1, 3 and 1 bytes, the third being U+2028. The last start, 11, is the end of
// the text, after the final line feed. The literal is split because "d" is a hexadecimal digit and
// would be read as part of the escape before it.
TEST(SiteLines, StartsOfEveryLine) {
  EXPECT_EQ(yaml_line_starts("a\r\nb\rc\xE2\x80\xA8"
                             "d\n"),
            (std::vector<std::size_t>{0, 3, 5, 9, 11}));
}

}  // namespace
}  // namespace lsp
