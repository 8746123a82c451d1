/*
 * Checks how site data becomes the model that templates read, and when it is refused. The tests
 * start from one valid site, change at most a few fields, and pass it to derive, which gives
 * either the finished model or a single error. The accepted cases fix the derived names, the cut
 * addresses and the limit of two nodes per list; the refused ones run from a table of changes and
 * exact messages. A last test covers Inc and its upper bound.
 */
#include <gtest/gtest.h>

#include "model/model.h"

namespace model {
namespace {

// Valid as it stands. The one-letter defaults make the parts easy to spot in a derived name such
// as "sbc0-S.C.D". Mind the parameter order: name, client, domain.
sitedata::yamlDataStruct site(std::string name = "S", std::string client = "C",
                              std::string domain = "D") {
  sitedata::yamlDataStruct s;
  s.PsapDNSName = std::move(name);
  s.PsapDNSDomain = std::move(domain);
  s.PsapAsn = "65001";
  s.SSHKeyName = "key";
  s.SSHKeyString = "ssh-ed25519 AAAA";
  s.ClusterNetPrefixIP6 = "fd00:10::/64";
  s.SbcLabels.ZelClient = std::move(client);
  // The second entry has an address without a slash and one with two, for the test of where the
  // mask is cut.
  s.SbcNetwork = {{"fd00::10/64", "10.1.2.3/24"}, {"fd00::11", "10.1.2.4/24/8"}};
  s.SrxNetwork = {{"fd00::1/64", "10.1.2.1/24"}, {"fd00::2/64", "10.1.2.2/24"}};
  return s;
}

// The zone domain is the client, a dot and the domain. SbcCurrent is left at its defaults by
// derive; index 0 can't be mistaken for a node, since the nodes count from 1.
TEST(Derive, CopiesTheSiteAndBuildsTheZoneDomain) {
  psapData m = derive(site()).value();
  EXPECT_EQ(m.PsapDnsShortName, "S");
  EXPECT_EQ(m.DnsZoneDomain, "C.D");
  EXPECT_EQ(m.ASN, "65001");
  EXPECT_EQ(m.Client, "C");
  EXPECT_EQ(m.SSHKeyName, "key");
  EXPECT_EQ(m.SSHKeyString, "ssh-ed25519 AAAA");
  EXPECT_EQ(m.ClusterNetPrefixIp6, "fd00:10::/64");
  EXPECT_EQ(m.SbcCurrent.Idx, 0);
  EXPECT_EQ(m.SbcCurrent.Hostname, "");
}

TEST(Derive, NamesSbcNodesByZeroBasedPositionAndCutsAtTheFirstSlash) {
  psapData m = derive(site()).value();
  ASSERT_EQ(m.SbcData.size(), 2u);
  const nodeData& first = m.SbcData[0];
  EXPECT_EQ(first.Idx, 1);
  EXPECT_EQ(first.Hostname, "sbc0-S.C.D");
  EXPECT_EQ(first.Ip6, "fd00::10/64");
  EXPECT_EQ(first.Ip6Nomask, "fd00::10");
  EXPECT_EQ(first.Ip4Nomask, "10.1.2.3");
  const nodeData& second = m.SbcData[1];
  EXPECT_EQ(second.Idx, 2);
  EXPECT_EQ(second.Hostname, "sbc1-S.C.D");
  EXPECT_EQ(second.Ip6Nomask, "fd00::11");  // no slash: all of it
  EXPECT_EQ(second.Ip4Nomask, "10.1.2.4");  // two slashes: cut at the first
}

// For SRX nodes the number in the name equals Idx, unlike the SBC nodes. The Nomask fields stay
// empty even though the addresses have a mask to cut.
TEST(Derive, SrxNodesHaveFixedNamesAndNoNomask) {
  psapData m = derive(site()).value();
  ASSERT_EQ(m.SrxData.size(), 2u);
  EXPECT_EQ(m.SrxData[0].Hostname, "srx1");
  EXPECT_EQ(m.SrxData[1].Hostname, "srx2");
  EXPECT_EQ(m.SrxData[1].Idx, 2);
  EXPECT_EQ(m.SrxData[0].Ip6, "fd00::1/64");
  EXPECT_EQ(m.SrxData[0].Ip6Nomask, "");
  EXPECT_EQ(m.SrxData[0].Ip4Nomask, "");
}

// A third pair is dropped without an error, so each list has exactly two nodes however long the
// input is.
TEST(Derive, IgnoresEntriesAfterTheSecond) {
  sitedata::yamlDataStruct s = site();
  s.SbcNetwork.push_back({"third", "third"});
  s.SrxNetwork.push_back({"third", "third"});
  psapData m = derive(s).value();
  EXPECT_EQ(m.SbcData.size(), 2u);
  EXPECT_EQ(m.SrxData.size(), 2u);
}

// Empty parts are accepted and the separators stay: "sbc0-", no name, a dot, then the zone domain
// ".D" give "sbc0-..D".
TEST(Derive, EmptyNamesLeaveTheirDotsAndDashes) {
  psapData m = derive(site("", "", "D")).value();
  EXPECT_EQ(m.DnsZoneDomain, ".D");
  EXPECT_EQ(m.SbcData[0].Hostname, "sbc0-..D");
  EXPECT_EQ(m.SbcData[1].Hostname, "sbc1-..D");
}

// An empty pair still counts as an entry, so the minimum of two holds and derive succeeds.
TEST(Derive, EmptyAddressesGiveEmptyNomask) {
  sitedata::yamlDataStruct s = site();
  s.SbcNetwork[0] = {};
  psapData m = derive(s).value();
  EXPECT_EQ(m.SbcData[0].Ip6Nomask, "");
  EXPECT_EQ(m.SbcData[0].Ip4Nomask, "");
}

// change is a plain function pointer, so the lambdas in the table can't capture anything.
struct RefusalCase {
  const char* name;
  void (*change)(sitedata::yamlDataStruct&);
  std::string error;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

// The NUL case passes the length 3, since a string built from the bare literal would stop after
// "a". In "a\x1f-b" the dash ends the hex escape; a "b" directly after it would be read as another
// digit. Being exactly ".." is refused for the client alone.
const RefusalCase kRefusals[] = {
    {"NoSbc", [](sitedata::yamlDataStruct& s) { s.SbcNetwork.clear(); },
     "site data: sbc:network needs at least 2 entries, it has 0"},
    {"OneSrx", [](sitedata::yamlDataStruct& s) { s.SrxNetwork.pop_back(); },
     "site data: srx:network needs at least 2 entries, it has 1"},
    {"ClientWithSlash", [](sitedata::yamlDataStruct& s) { s.SbcLabels.ZelClient = "../etc"; },
     "site data: zel:client must not contain \"/\" or a NUL byte, or be \"..\""},
    {"ClientDotDot", [](sitedata::yamlDataStruct& s) { s.SbcLabels.ZelClient = ".."; },
     "site data: zel:client must not contain \"/\" or a NUL byte, or be \"..\""},
    {"ClientWithNul",
     [](sitedata::yamlDataStruct& s) { s.SbcLabels.ZelClient = std::string("a\0b", 3); },
     "site data: zel:client must not contain \"/\" or a NUL byte, or be \"..\""},
    {"NameWithSlash", [](sitedata::yamlDataStruct& s) { s.PsapDNSName = "a/b"; },
     "site data: psap:dns:name must not contain \"/\" or a NUL byte"},
    {"DomainWithSlash", [](sitedata::yamlDataStruct& s) { s.PsapDNSDomain = "/tmp"; },
     "site data: psap:dns:domain must not contain \"/\" or a NUL byte"},
    {"ClientWithLineFeed",
     [](sitedata::yamlDataStruct& s) { s.SbcLabels.ZelClient = "x\nCreate file: fake.yaml"; },
     "site data: zel:client must not contain control characters"},
    {"ClientWithUnitSeparator",
     [](sitedata::yamlDataStruct& s) { s.SbcLabels.ZelClient = "a\x1f-b"; },
     "site data: zel:client must not contain control characters"},
    {"NameWithEscape", [](sitedata::yamlDataStruct& s) { s.PsapDNSName = "a\x1b[2Jb"; },
     "site data: psap:dns:name must not contain control characters"},
    {"DomainWithDelete", [](sitedata::yamlDataStruct& s) { s.PsapDNSDomain = "ex\x7f"; },
     "site data: psap:dns:domain must not contain control characters"},
    {"DomainWithTab", [](sitedata::yamlDataStruct& s) { s.PsapDNSDomain = "a\tb"; },
     "site data: psap:dns:domain must not contain control characters"},
};

class DeriveRefuses : public testing::TestWithParam<RefusalCase> {};

// Each case changes a fresh copy of the valid site, so the error can come from that change alone.
TEST_P(DeriveRefuses, WithOneClearError) {
  sitedata::yamlDataStruct s = site();
  GetParam().change(s);
  base::Result<psapData> m = derive(s);
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().text, GetParam().error);
  // "site data: " is 11 characters and the key runs to the next blank. For "site data: sbc:network
  // needs" that blank is at 22, and 22 - 11 = 11 characters give "sbc:network". A key with a blank
  // in it would break this.
  EXPECT_EQ(refused_key(m.error()),
            GetParam().error.substr(11, GetParam().error.find(' ', 11) - 11));
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, DeriveRefuses, testing::ValuesIn(kRefusals),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// The client is compared with ".." as a whole: "..." and "." pass. A domain of ".." passes as
// well.
TEST(Derive, AllowsDotsThatStayInsideTheFolder) {
  EXPECT_TRUE(derive(site("a.b", "...", "..")).ok());
  EXPECT_TRUE(derive(site("S", ".", "D")).ok());
}

// Bytes from 0x80 on are UTF-8, not control characters; a blank is a
// plain character.
TEST(Derive, AllowsUtf8AndBlanksInNames) {
  // Where char is signed these bytes are negative, so a check for control characters must compare
  // them as unsigned or it would refuse them.
  EXPECT_TRUE(derive(site("Z\xc3\xbcrich", "a b", "~x\xc2\xa0y")).ok());
}

// INT64_MAX has no successor, and adding one to it would be undefined behaviour in C++, so Inc
// returns an error instead of a number.
TEST(Inc, AddsOneAndRefusesToWrap) {
  EXPECT_EQ(Inc(0).value(), 1);
  EXPECT_EQ(Inc(-1).value(), 0);
  EXPECT_EQ(Inc(2).value(), 3);
  EXPECT_FALSE(Inc(INT64_MAX).ok());
}

}  // namespace
}  // namespace model
