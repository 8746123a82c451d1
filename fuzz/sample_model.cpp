/*
 * Builds a small site record by hand and runs it through the real derive and to_value steps, so
 * fuzzed templates see genuine fields.
 */
#include "sample_model.h"

#include "model/model.h"

tmpl::Value sample_model() {
  sitedata::yamlDataStruct site;
  site.PsapDNSName = "s";
  site.PsapDNSDomain = "d";
  site.PsapAsn = "65001";
  site.SSHKeyName = "k";
  site.SSHKeyString = "ssh-ed25519 AAAA";
  site.ClusterNetPrefixIP6 = "fd00::/64";
  site.SbcLabels.ZelClient = "c";
  site.SbcNetwork = {{"fd00::11/64", "10.0.0.11/24"}, {"fd00::12/64", "10.0.0.12/24"}};
  site.SrxNetwork = {{"fd00::1/64", "10.0.0.1/24"}, {"fd00::2/64", "10.0.0.2/24"}};
  model::psapData psap = model::derive(site).value();
  // Chosen here so that templates reading SbcCurrent find a filled node.
  psap.SbcCurrent = psap.SbcData[0];
  return model::to_value(psap).value();
}
