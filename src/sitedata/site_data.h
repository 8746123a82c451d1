// The site data record and its decoding from the YAML site data file.
//
// `decode` reads the first YAML document of the file and fills a new, empty
// `yamlDataStruct` key by key. Keys are compared exactly; keys that match no
// field are ignored with their values. Type failures and repeated keys are
// collected and reported together as one "yaml: unmarshal errors:" text;
// every other failure (characters, syntax, directive, alias, tag, base64,
// merge, nesting, excessive aliasing and memory) stops the decode at once and is
// reported alone. Every error text begins "yaml: ".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace sitedata {

// One node's addresses, each with or without a prefix length ("/64").
// Keys: ip6, ip4.
struct AddressPair {
  std::string IP6;
  std::string IP4;
};

// The labels of the SBC nodes (key sbc:labels). Keys: zel:hostname,
// zel:component, zel:client, zel:owner, zel:stage, zel:app:envoy,
// zel:app:frr, zel:app:msq, zel:app:rtpengine, zel:app:kamailio, zel:app:dns.
struct Labels {
  std::string ZelHostname, ZelComponent, ZelClient, ZelOwner, ZelStage;
  bool ZelAppEnvoy = false, ZelAppFrr = false, ZelAppMsq = false, ZelAppRtpengine = false,
       ZelAppKamailio = false, ZelAppDNS = false;
};

// The decoded site data file, one field per top-level key: psap:dns:name,
// psap:dns:domain, psap:asn, ssh:key:name, ssh:key:string,
// cluster:net:prefix:ip6, sbc:network, srx:network, sbc:labels.
// A field whose key is absent or null stays empty.
struct yamlDataStruct {
  std::string PsapDNSName, PsapDNSDomain, PsapAsn, SSHKeyName, SSHKeyString, ClusterNetPrefixIP6;
  std::vector<AddressPair> SbcNetwork, SrxNetwork;
  Labels SbcLabels;
};

// Decodes the whole content of a site data file (UTF-8, or UTF-16 with a
// byte-order mark). Only the first document is read. Running out of memory
// gives the error "yaml: out of memory".
base::Result<yamlDataStruct> decode(std::string_view bytes);

// One problem of a decode error: the 1-based line it names (0 where the text
// names none) and its text without "yaml: " and "line N: ". A collected
// failure, its own line of the "yaml: unmarshal errors:" report.
struct DecodeProblem {
  std::uint32_t line = 0;
  std::string message;
};

// The problems that an error of decode() reports, in its order: one for a
// failure that stopped the decode, one per line of a report of collected
// failures (its last, "... and N more unmarshal errors", without a line).
std::vector<DecodeProblem> decode_problems(const base::Error& error);

}  // namespace sitedata
