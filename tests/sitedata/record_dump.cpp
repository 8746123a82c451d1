/*
 * Builds the text in two stages: small helpers push `name=value` parts onto one shared vector, and
 * dump then joins the parts. Empty values never enter the vector, so the join needs no check for
 * gaps, and the order of calls in dump fixes the order of the output. A record with nothing set
 * gives an empty string.
 */
#include "record_dump.h"

#include <vector>

namespace sitedata::testing {
namespace {

void add_text(std::vector<std::string>& parts, const char* name, const std::string& value) {
  if (!value.empty()) parts.push_back(std::string(name) + "=" + value);
}

void add_flag(std::vector<std::string>& parts, const char* name, bool value) {
  if (value) parts.push_back(std::string(name) + "=true");
}

void add_pairs(std::vector<std::string>& parts, const char* name,
               const std::vector<AddressPair>& pairs) {
  // Tests the list, not its addresses: one pair with both addresses empty still shows, as `[- -]`.
  if (pairs.empty()) return;
  std::string out = std::string(name) + "=[";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) out += " | ";
    out += (pairs[i].IP6.empty() ? "-" : pairs[i].IP6) + " " +
           (pairs[i].IP4.empty() ? "-" : pairs[i].IP4);
  }
  parts.push_back(out + "]");
}

}  // namespace

std::string dump(const yamlDataStruct& r) {
  std::vector<std::string> parts;
  add_text(parts, "PsapDNSName", r.PsapDNSName);
  add_text(parts, "PsapDNSDomain", r.PsapDNSDomain);
  add_text(parts, "PsapAsn", r.PsapAsn);
  add_text(parts, "SSHKeyName", r.SSHKeyName);
  add_text(parts, "SSHKeyString", r.SSHKeyString);
  add_text(parts, "ClusterNetPrefixIP6", r.ClusterNetPrefixIP6);
  add_pairs(parts, "SbcNetwork", r.SbcNetwork);
  add_pairs(parts, "SrxNetwork", r.SrxNetwork);
  const Labels& l = r.SbcLabels;
  add_text(parts, "ZelHostname", l.ZelHostname);
  add_text(parts, "ZelComponent", l.ZelComponent);
  add_text(parts, "ZelClient", l.ZelClient);
  add_text(parts, "ZelOwner", l.ZelOwner);
  add_text(parts, "ZelStage", l.ZelStage);
  add_flag(parts, "ZelAppEnvoy", l.ZelAppEnvoy);
  add_flag(parts, "ZelAppFrr", l.ZelAppFrr);
  add_flag(parts, "ZelAppMsq", l.ZelAppMsq);
  add_flag(parts, "ZelAppRtpengine", l.ZelAppRtpengine);
  add_flag(parts, "ZelAppKamailio", l.ZelAppKamailio);
  add_flag(parts, "ZelAppDNS", l.ZelAppDNS);
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += "; ";
    out += parts[i];
  }
  return out;
}

}  // namespace sitedata::testing
