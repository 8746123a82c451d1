// Completion and hover of site data keys, read from the lines around the
// place as the file is being typed.
#include "lsp/site_keys_help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marked_text.h"

namespace lsp {
namespace {

// Keys are offered and explained on short YAML texts, many of them unfinished as they are while
// typing. Most completion tests go through offered, which takes the "|" out, asks at its place and
// keeps only the labels, so order counts in every comparison of lists. The remaining tests call
// site_completions and site_hover directly to see ranges and wording; some of their byte offsets
// are counted by hand and have to follow any change to the text.
std::vector<std::string> offered(const std::string& text_with_mark) {
  const Marked m = marked(text_with_mark, '|');
  std::vector<std::string> keys;
  for (const CompletionEntry& e : site_completions(m.text, m.offset)) keys.push_back(e.label);
  return keys;
}

const std::vector<std::string> kTopLevel = {
    "psap:dns:name",          "psap:dns:domain", "psap:asn",    "ssh:key:name", "ssh:key:string",
    "cluster:net:prefix:ip6", "sbc:network",     "srx:network", "sbc:labels"};

TEST(SiteCompletion, TopLevelKeysButThoseAlreadyThere) {
  EXPECT_EQ(offered("|"), kTopLevel);
  // The typed "ps" does not narrow the list, and the comment line above does not hide the top
  // level.
  EXPECT_EQ(offered("# a comment\nps|"), kTopLevel);
  // Keys on both sides of the place are left out: psap:asn stands before it and sbc:labels after
  // it, which leaves seven of nine.
  EXPECT_EQ(offered("psap:asn: 1\n|\nsbc:labels:\n  zel:client: x\n"),
            (std::vector<std::string>{"psap:dns:name", "psap:dns:domain", "ssh:key:name",
                                      "ssh:key:string", "cluster:net:prefix:ip6", "sbc:network",
                                      "srx:network"}));
}

TEST(SiteCompletion, LabelsInsideSbcLabels) {
  EXPECT_EQ(offered("sbc:labels:\n  zel:client: acme\n  zel:app:frr: yes\n  |"),
            (std::vector<std::string>{"zel:hostname", "zel:component", "zel:owner", "zel:stage",
                                      "zel:app:envoy", "zel:app:msq", "zel:app:rtpengine",
                                      "zel:app:kamailio", "zel:app:dns"}));
  // An anchor after the colon does not hide the block, deeper indentation is fine, and the
  // unfinished "zel:" does not count as a label already there, so all eleven are offered.
  EXPECT_EQ(offered("sbc:labels: &l\n    zel:|").size(), 11U);
}

TEST(SiteCompletion, AddressPairInsideTheLists) {
  EXPECT_EQ(offered("sbc:network:\n  - |"), (std::vector<std::string>{"ip6", "ip4"}));
  EXPECT_EQ(offered("sbc:network:\n  - ip6: a\n    |"), (std::vector<std::string>{"ip4"}));
  // A new dash begins a new pair, so the keys of the pair above do not count against it.
  EXPECT_EQ(offered("srx:network:\n  - ip6: a\n    ip4: b\n  - i|"),
            (std::vector<std::string>{"ip6", "ip4"}));
  // YAML lets a list stand at the same indentation as its key, so the dash in the first column
  // still belongs to srx:network.
  EXPECT_EQ(offered("srx:network:\n- ip6: a\n  |"), (std::vector<std::string>{"ip4"}));
  // The dash's line holds only an anchor, and the ip6 below the place already counts as present.
  EXPECT_EQ(offered("sbc:network:\n  - &first\n    |\n    ip6: x\n"),
            (std::vector<std::string>{"ip4"}));
  // The blank line and the comment are passed over on the way up to sbc:network, and ip4 is left
  // out because of the line below, not because of the first pair.
  EXPECT_EQ(offered("sbc:network:\n  - ip6: a\n    ip4: b\n\n    # note\n  - |\n    ip4: c\n"),
            (std::vector<std::string>{"ip6"}));
}

TEST(SiteCompletion, NothingWherePsapgenReadsNoKeys) {
  EXPECT_TRUE(offered("psap:asn: |").empty());
  EXPECT_TRUE(offered("psap:asn: 1 # |").empty());
  EXPECT_TRUE(offered("inventory:\n  |").empty());
  // A label holds a plain value, so no keys are offered beneath it.
  EXPECT_TRUE(offered("sbc:labels:\n  zel:client:\n    |").empty());
  EXPECT_TRUE(offered("  |").empty());
  // sbc:labels is a mapping and not a list, so an entry with a dash has no known keys.
  EXPECT_TRUE(offered("sbc:labels:\n  - |").empty());
  // sbc:network means something only at the top level; under inventory it is just another key.
  EXPECT_TRUE(offered("inventory:\n  sbc:network:\n    - |").empty());
  EXPECT_TRUE(offered("sbc:labels:\n  zel\n    |").empty());  // a line without a key above
}

TEST(SiteCompletion, WritesTheKeyWithItsColon) {
  const std::string text = "sbc:labels:\n  zel:c\nsbc:n";
  std::vector<CompletionEntry> labels = site_completions(text, 19);
  const auto client = std::find_if(labels.begin(), labels.end(), [](const CompletionEntry& e) {
    return e.label == "zel:client";
  });
  ASSERT_NE(client, labels.end());
  // The first line takes 12 bytes with its break and the indentation two more, so "zel:c" runs
  // from 14 to the place at 19.
  EXPECT_EQ(client->replace, (ByteRange{14, 19}));
  EXPECT_EQ(client->new_text, "zel:client: ");
  EXPECT_EQ(client->detail, "text");
  std::vector<CompletionEntry> top = site_completions(text, text.size());
  const auto network = std::find_if(
      top.begin(), top.end(), [](const CompletionEntry& e) { return e.label == "sbc:network"; });
  ASSERT_NE(network, top.end());
  // A list goes on the lines below its key, so no space follows the colon, unlike the text value
  // of zel:client above.
  EXPECT_EQ(network->new_text, "sbc:network:");
  // Before an existing colon only the key is written.
  const std::string before_colon = "psap:a: 1\n";
  EXPECT_EQ(site_completions(before_colon, 6).front().new_text, "psap:dns:name");
}

TEST(SiteHover, TellsWhereAKeyIsReadWhatItHoldsAndWhatItBecomes) {
  const std::string text = "sbc:labels:\n  'zel:app:frr': yes\nsbc:network:\n  - ip6: a\n";
  const std::optional<HoverText> label = site_hover(text, 18);
  ASSERT_TRUE(label);
  // The key is quoted: the range from 14 to 27 takes in both quotes, while the shown name leaves
  // them out.
  EXPECT_EQ(label->range, (ByteRange{14, 27}));
  EXPECT_EQ(label->markdown,
            "**zel:app:frr**: a label in sbc:labels of the site data file; flag: true or false "
            "(also yes/no, on/off, y/n).\n\n"
            "The render model does not hold it: templates cannot read it.");
  const std::optional<HoverText> pair = site_hover(text, text.find("ip6"));
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->markdown,
            "**ip6**: a key of an address pair in sbc:network or srx:network of the site data "
            "file; text.\n\n"
            "In the render model:\n"
            "- `.Ip6` of each nodeData (string): the ip6 of the node's entry in sbc:network or "
            "srx:network, as written\n"
            "- `.Ip6Nomask` of each nodeData (string): the ip6 of the node's entry in sbc:network "
            "up to its first \"/\" (empty for SRX nodes)");
  const std::optional<HoverText> list = site_hover(text, text.find("sbc:network"));
  ASSERT_TRUE(list);
  // Only the beginning is compared, so lines about further fields of the model may follow.
  EXPECT_TRUE(list->markdown.starts_with(
      "**sbc:network**: a top-level key of the site data file; list of address pairs "
      "(ip6, ip4); the model takes the first two.\n\n"
      "In the render model:\n"
      "- `.SbcData` ([]nodeData): the two SBC nodes, from the first two entries of "
      "sbc:network\n"))
      << list->markdown;
}

TEST(SiteHover, NothingOnValuesOrKeysPsapgenDoesNotRead) {
  const std::string text = "psap:asn: 65142\ninventory:\n  rack: b\nip6: x\n";
  // Offset 12 is inside the number 65142, which is a value and not a key.
  EXPECT_FALSE(site_hover(text, 12));
  EXPECT_FALSE(site_hover(text, text.find("rack")));
  // ip6 is a known key only inside an address pair; at the top level it means nothing.
  EXPECT_FALSE(site_hover(text, text.find("ip6")));
  // A key that is read, in the same text, shows that the refusals above come from the place and
  // not from the text.
  EXPECT_TRUE(site_hover(text, 0));
}

}  // namespace
}  // namespace lsp
