// Where the render model's fields come from: the site keys that each
// field's line names, and what each key becomes in the model.
#include "lsp/field_sources.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lsp/site_keys_help.h"

namespace lsp {
namespace {

// The key names alone, in the order in which keys_named gives them, so that the tests can compare
// plain strings.
std::vector<std::string> named(std::string_view description) {
  std::vector<std::string> keys;
  for (const sitedata::SiteKey& key : keys_named(description)) keys.emplace_back(key.key);
  return keys;
}

// The order is that of the description. A colon belongs to the word, which is why the "ip6" at the
// end of "cluster:net:prefix:ip6" is not a key of its own there. The last case has a longer
// ending, a letter in front and a different case, and none of them counts.
TEST(FieldSources, KeysNamedAsWholeWordsInTheirOrder) {
  EXPECT_EQ(named("zel:client, a dot, then psap:dns:domain"),
            (std::vector<std::string>{"zel:client", "psap:dns:domain"}));
  EXPECT_EQ(named("the ip6 of the node's entry in sbc:network or srx:network"),
            (std::vector<std::string>{"ip6", "sbc:network", "srx:network"}));
  // A key inside a longer one is not named.
  EXPECT_EQ(named("cluster:net:prefix:ip6"), (std::vector<std::string>{"cluster:net:prefix:ip6"}));
  EXPECT_EQ(named("psap:dns:names, xip6, Ip6"), (std::vector<std::string>{}));
}

// psapData is what a template starts from and nodeData is reached through its fields.
TEST(FieldSources, TheRecordsTemplatesReach) {
  std::vector<std::string> names;
  for (const tmpl::RecordType* record : model_records()) names.push_back(record->name);
  EXPECT_EQ(names, (std::vector<std::string>{"psapData", "nodeData"}));
}

// Every key psapgen reads, and the fields it becomes: the model's exposure
// table and the site keys are read together, so a key that a field stops
// naming shows here.
TEST(FieldSources, WhatEachSiteKeyBecomes) {
  std::map<std::string, std::vector<std::string>> became;
  for (const sitedata::SiteKey& key : sitedata::site_keys()) {
    // Taking the entry before looking for fields gives a key that no field names an empty list
    // instead of no entry. A key added to the site keys therefore fails this test until it is
    // written down here.
    std::vector<std::string>& fields = became[std::string(key.key)];
    for (const ModelField& field : fields_naming(key)) {
      fields.push_back(field.record->name + "." + field.record->fields[field.index]);
    }
  }
  const std::vector<std::string> none;
  const std::vector<std::string> all_nodes = {"nodeData.Idx", "nodeData.Ip6", "nodeData.Ip4"};
  // The order of the keys does not matter in a map, but the order of the fields in each list does.
  // A field stands under each key that its line names, so nodeData.Ip6 appears for sbc:network,
  // srx:network and ip6, while nodeData.Ip6Nomask is missing from srx:network.
  EXPECT_EQ(
      became,
      (std::map<std::string, std::vector<std::string>>{
          {"psap:dns:name", {"psapData.PsapDnsShortName", "nodeData.Hostname"}},
          {"psap:dns:domain", {"psapData.DnsZoneDomain"}},
          {"psap:asn", {"psapData.ASN"}},
          {"ssh:key:name", {"psapData.SSHKeyName"}},
          {"ssh:key:string", {"psapData.SSHKeyString"}},
          {"cluster:net:prefix:ip6", {"psapData.ClusterNetPrefixIp6"}},
          {"sbc:network",
           {"psapData.SbcData", "psapData.SbcCurrent", "nodeData.Idx", "nodeData.Ip6",
            "nodeData.Ip4", "nodeData.Ip6Nomask", "nodeData.Ip4Nomask"}},
          {"srx:network", {"psapData.SrxData", "nodeData.Idx", "nodeData.Ip6", "nodeData.Ip4"}},
          {"sbc:labels", none},
          {"zel:client", {"psapData.DnsZoneDomain", "psapData.Client"}},
          {"zel:hostname", none},
          {"zel:component", none},
          {"zel:owner", none},
          {"zel:stage", none},
          {"zel:app:envoy", none},
          {"zel:app:frr", none},
          {"zel:app:msq", none},
          {"zel:app:rtpengine", none},
          {"zel:app:kamailio", none},
          {"zel:app:dns", none},
          {"ip6", {"nodeData.Ip6", "nodeData.Ip6Nomask"}},
          {"ip4", {"nodeData.Ip4", "nodeData.Ip4Nomask"}},
      }));
}

// Finds a key by its exact name. ADD_FAILURE marks the test as failed without leaving the
// function, so a reference must still be returned: the first key, which needs a table that is not
// empty.
const sitedata::SiteKey& key(std::string_view name) {
  for (const sitedata::SiteKey& k : sitedata::site_keys()) {
    if (k.key == name) return k;
  }
  ADD_FAILURE() << name;
  return sitedata::site_keys().front();
}

TEST(ModelUse, TheFieldsAKeyBecomesWithTheirKindsAndLines) {
  // A field of psapData is written as a template reads it, and one of nodeData gets "of each
  // nodeData", because it is reached through a node.
  EXPECT_EQ(model_use(key("psap:dns:name")),
            "In the render model:\n"
            "- `.PsapDnsShortName` (string): psap:dns:name, the site's short DNS name\n"
            "- `.Hostname` of each nodeData (string): the node's host name: sbc0- or sbc1-, "
            "psap:dns:name, a dot and DnsZoneDomain for an SBC node; srx1 or srx2 for an SRX node");
  // No field names sbc:labels itself, but the model has fields from zel:client, so the answer
  // points to that key rather than saying that nothing is held.
  EXPECT_EQ(model_use(key("sbc:labels")), "The render model takes `zel:client` from it.");
  // Neither the key nor anything under it becomes a field, which is the third form of the answer.
  EXPECT_EQ(model_use(key("zel:app:frr")),
            "The render model does not hold it: templates cannot read it.");
}

}  // namespace
}  // namespace lsp
