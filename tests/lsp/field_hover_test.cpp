// Hover on the fields of a template's chains: kind, the line that names the
// site key, and the values with a site data file.
#include "lsp/field_hover.h"

#include <gtest/gtest.h>

#include <string>

#include "site_sample.h"

namespace lsp {
namespace {

// Empty where no known field stands at the place.
std::optional<HoverText> hover(const Asked& asked) {
  return field_hover(asked.context());
}

// The last paragraph of the hover at the place: its values.
std::string values(const Asked& asked) {
  // Relies on the values being the last paragraph, with a blank line before them and none inside.
  // A missing hover gives a text of its own, so that a failing comparison shows it.
  const std::optional<HoverText> found = hover(asked);
  if (!found) return "(no hover)";
  return found->markdown.substr(found->markdown.rfind("\n\n") + 2);
}

TEST(FieldHover, KindSourceAndTheValueInEachNodesRendering) {
  const Asked asked("host: {{ .SbcCurrent.Host@name }}\n");
  const std::optional<HoverText> found = hover(asked);
  ASSERT_TRUE(found);
  // The "@" marks the place asked about and does not count as text. "host: {{ " is 9 bytes and
  // ".SbcCurrent" 11, so ".Hostname" starts at 20 and ends before 29: the range covers the field
  // under the place with its dot, not the whole chain.
  EXPECT_EQ(found->range, (ByteRange{20, 29}));
  // Three paragraphs: the name with its kind and record, the line that tells where the value comes
  // from, and the values. There are two values because .SbcCurrent is another node in each
  // rendering.
  EXPECT_EQ(found->markdown,
            "**.Hostname**: string, a field of nodeData\n\n"
            "the node's host name: sbc0- or sbc1-, psap:dns:name, a dot and DnsZoneDomain for an "
            "SBC node; srx1 or srx2 for an SRX node\n\n"
            "Values with site.yaml:\n"
            "- rendering for sbc0-bern.acme.example.ch: `sbc0-bern.acme.example.ch`\n"
            "- rendering for sbc1-bern.acme.example.ch: `sbc1-bern.acme.example.ch`");
}

TEST(FieldHover, ValuesByWhatTheChainStartsFrom) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{{.SbcCurrent.I@p6}}",
       "Values with site.yaml:\n"
       "- rendering for sbc0-bern.acme.example.ch: `fd00::11/64`\n"
       "- rendering for sbc1-bern.acme.example.ch: `fd00::12/64`"},
      {"{{$.SbcCurrent.I@dx}}",
       "Values with site.yaml:\n"
       "- rendering for sbc0-bern.acme.example.ch: `1`\n"
       "- rendering for sbc1-bern.acme.example.ch: `2`"},
      {"{{.Sbc@Current.Idx}}",
       "Values with site.yaml:\n"
       "- rendering for sbc0-bern.acme.example.ch: a nodeData\n"
       "- rendering for sbc1-bern.acme.example.ch: a nodeData"},
      {"{{range .SbcData}}{{$.D@nsZoneDomain}}{{end}}",
       "Values with site.yaml:\n"
       "- rendering for sbc0-bern.acme.example.ch: `acme.example.ch`\n"
       "- rendering for sbc1-bern.acme.example.ch: `acme.example.ch`"},
      {"{{len .Sbc@Data}}",
       "Values with site.yaml:\n"
       "- rendering for sbc0-bern.acme.example.ch: a list of 2 nodeData\n"
       "- rendering for sbc1-bern.acme.example.ch: a list of 2 nodeData"},
      // The main template's dot inside a definition called with it.
      {"{{define \"p\"}}{{.A@SN}}{{end}}{{template \"p\" .}}",
       "Values with site.yaml:\n"
       "- rendering for sbc0-bern.acme.example.ch: `65001`\n"
       "- rendering for sbc1-bern.acme.example.ch: `65001`"},
      // A node: whichever one it is read from.
      {"{{range .SrxData}}{{.Ip@4}}{{end}}",
       "Values with site.yaml, by the nodeData it is read from:\n"
       "- SbcData item 1: `10.0.0.11/24`\n"
       "- SbcData item 2: `10.0.0.12/24`\n"
       "- SrxData item 1: `10.0.0.1`\n"
       "- SrxData item 2: `10.0.0.2`"},
      {"{{range $i, $n := .SrxData}}{{$n.Ip6No@mask}}{{end}}",
       "Values with site.yaml, by the nodeData it is read from:\n"
       "- SbcData item 1: `fd00::11`\n"
       "- SbcData item 2: `fd00::12`\n"
       "- SrxData item 1: empty\n"
       "- SrxData item 2: empty"},
      {"{{define \"p\"}}{{.Hostname}}{{.I@dx}}{{end}}{{template \"p\" .SbcCurrent}}"
       "{{template \"p\" .SrxData}}",
       "Its value depends on the value its chain starts from."},
      {"{{(.SbcCurrent).I@p4}}", "Its value depends on the value its chain starts from."},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(values(Asked(text)), expected) << text;
}

// Three different reasons, each with its own text: no site file at all, a file whose YAML has the
// wrong type for a key, and a file that decodes but fails the checks of the site data.
TEST(FieldHover, WhyThereAreNoValues) {
  EXPECT_EQ(values(Asked("{{.Cli@ent}}", std::nullopt)),
            "No site data file for values: set `psapgen.site`, or put a `site.yaml` beside the "
            "template.");
  EXPECT_EQ(values(Asked("{{.Cli@ent}}", "psap:asn: [1]\n")),
            "No values: site.yaml: line 1: cannot unmarshal !!seq into string");
  EXPECT_EQ(values(Asked("{{.Cli@ent}}", "psap:asn: 1\n")),
            "No values: site.yaml: site data: sbc:network needs at least 2 entries, it has 0");
}

TEST(FieldHover, TheSiteFileIsReadWhenItIsNotOpen) {
  const Asked asked("{{.Cli@ent}}");
  TemplateContext at = asked.context();
  // Taking the text away and leaving a path makes the hover read the file from disk.
  at.site_text = std::nullopt;
  at.site_path = "/nonexistent/site.yaml";
  // A site file that cannot be read costs only the values: the hover itself must still be there,
  // with the reason in their place.
  ASSERT_TRUE(field_hover(at));
  EXPECT_NE(field_hover(at)->markdown.find(
                "No values: open /nonexistent/site.yaml: No such file or directory"),
            std::string::npos);
  // /dev/zero has no end, so it must be refused for not being a regular file before its content is
  // read; reading it until its end would never finish.
  at.site_path = "/dev/zero";
  EXPECT_NE(field_hover(at)->markdown.find("No values: /dev/zero: not a regular file"),
            std::string::npos);
}

TEST(FieldHover, LongAndOddValuesAreShownWhole) {
  std::string site(kSampleSite);
  // The sample site must hold both of the texts searched for, since replace throws when find has
  // found nothing. The number 16 is the length of "ssh-ed25519 AAAA".
  site.replace(site.find("ssh-ed25519 AAAA"), 16, std::string(300, 'A'));
  // The single quotes are YAML's and not part of the value, which is a`b.
  site.replace(site.find("k1"), 2, "'a`b'");
  // A long value is cut after 200 bytes and followed by its full length, here 300.
  EXPECT_EQ(values(Asked("{{.SSHKeyS@tring}}", site)),
            "Values with site.yaml:\n- rendering for sbc0-bern.acme.example.ch: `" +
                std::string(200, 'A') +
                "` \u2026 (300 bytes)\n- rendering for "
                "sbc1-bern.acme.example.ch: `" +
                std::string(200, 'A') + "` \u2026 (300 bytes)");
  // A value with a backtick is put between double backticks, because a single one would end the
  // Markdown code span in the middle of the value.
  EXPECT_EQ(values(Asked("{{.SSHKeyN@ame}}", site)),
            "Values with site.yaml:\n"
            "- rendering for sbc0-bern.acme.example.ch: ``a`b``\n"
            "- rendering for sbc1-bern.acme.example.ch: ``a`b``");
}

// A method has no value in the site data, so its hover ends with its form and help and has no
// values paragraph.
TEST(FieldHover, AMethodItsFormAndWhatItDoes) {
  const std::optional<HoverText> found = hover(Asked("{{$.In@c 1}}"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->markdown,
            "**.Inc**: a method of psapData\n```\nInc int -> int\n```\nInc N gives the integer N "
            "plus one");
}

TEST(FieldHover, NothingWhereNoFieldIsKnown) {
  // In order: a name in the wrong case, since field names are case-sensitive; text outside an
  // action; a function; a variable; and a chain that stands inside a string literal, where it is
  // only text.
  for (const char* text : {"{{.SbcCurrent.IP@6}}", "{{.Client}} te@xt", "{{ pr@intf \"x\" }}",
                           "{{ $x@ := 1 }}{{$x}}", "{{ \"{{.Cli@ent}}\" }}"}) {
    EXPECT_FALSE(hover(Asked(text))) << text;
  }
}

}  // namespace
}  // namespace lsp
