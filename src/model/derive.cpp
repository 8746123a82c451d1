/*
 * Derives the render model from the decoded site data and builds the paths of the node files from
 * it. All checks run before the first field is filled, so a refusal never leaves a partly built
 * model, and the first failing check is the one reported. The refusal texts share one beginning,
 * which refused_key relies on to find the key again, so their wording and that function have to
 * change together.
 */
#include <algorithm>
#include <string_view>

#include "model/model.h"

namespace model {
namespace {

// Every refusal begins so, followed by the key it is about and a blank.
constexpr std::string_view kRefusalStart = "site data: ";

// The address up to, and not including, its first "/".
std::string without_prefix_length(const std::string& address) {
  return address.substr(0, address.find('/'));
}

base::Status check_list_length(std::string_view key, std::size_t entries) {
  if (entries >= kNodesPerList) return {};
  return base::Error{std::string(kRefusalStart) + std::string(key) +
                     " needs at least 2 entries, it has " + std::to_string(entries)};
}

// Names that become parts of output paths must not lead out of the folder
// they name.
bool has_path_separator(const std::string& text) {
  return text.find('/') != std::string::npos || text.find('\0') != std::string::npos;
}

// Names that are printed on standard output and become file names must not
// hold control characters: a line break would forge a "Create file:" line.
bool has_control_character(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    // The byte is compared unsigned: where char is signed, the bytes of a UTF-8 letter would be
    // negative, thus below 0x20, and be refused.
    return byte < 0x20 || byte == 0x7F;
  });
}

base::Status check_path_name(std::string_view key, const std::string& text, bool may_be_dot_dot) {
  // ".." alone matters only for a name that is a whole path element, as the client folder is. The
  // DNS name and domain sit inside a longer host name, where ".." leads nowhere.
  if (has_path_separator(text) || (!may_be_dot_dot && text == "..")) {
    return base::Error{std::string(kRefusalStart) + std::string(key) +
                       " must not contain \"/\" or a NUL byte" +
                       (may_be_dot_dot ? "" : ", or be \"..\"")};
  }
  if (has_control_character(text)) {
    return base::Error{std::string(kRefusalStart) + std::string(key) +
                       " must not contain control characters"};
  }
  return {};
}

base::Status check_path_names(const sitedata::yamlDataStruct& site) {
  if (base::Status s = check_path_name("zel:client", site.SbcLabels.ZelClient, false); !s) return s;
  if (base::Status s = check_path_name("psap:dns:name", site.PsapDNSName, true); !s) return s;
  return check_path_name("psap:dns:domain", site.PsapDNSDomain, true);
}

nodeData sbc_node(const sitedata::AddressPair& pair, std::size_t k, const psapData& model) {
  nodeData node;
  node.Idx = static_cast<std::int64_t>(k + 1);
  // The host name counts from 0 but Idx from 1: the first entry gives Idx 1 and "sbc0-...". SRX
  // names count from 1, like their Idx.
  node.Hostname =
      "sbc" + std::to_string(k) + "-" + model.PsapDnsShortName + "." + model.DnsZoneDomain;
  node.Ip6 = pair.IP6;
  node.Ip4 = pair.IP4;
  node.Ip6Nomask = without_prefix_length(pair.IP6);
  node.Ip4Nomask = without_prefix_length(pair.IP4);
  return node;
}

nodeData srx_node(const sitedata::AddressPair& pair, std::size_t k) {
  nodeData node;
  node.Idx = static_cast<std::int64_t>(k + 1);
  node.Hostname = "srx" + std::to_string(k + 1);
  node.Ip6 = pair.IP6;
  node.Ip4 = pair.IP4;
  return node;
}

}  // namespace

base::Result<std::int64_t> Inc(std::int64_t n) {
  // Tested before adding, because signed overflow is undefined behaviour in C++.
  if (n == INT64_MAX) return base::Error{"Inc: integer overflow"};
  return n + 1;
}

base::Result<psapData> derive(const sitedata::yamlDataStruct& site) {
  if (base::Status s = check_list_length("sbc:network", site.SbcNetwork.size()); !s) {
    return s.error();
  }
  if (base::Status s = check_list_length("srx:network", site.SrxNetwork.size()); !s) {
    return s.error();
  }
  if (base::Status s = check_path_names(site); !s) return s.error();

  psapData model;
  model.PsapDnsShortName = site.PsapDNSName;
  // Has to be set before the loop, as does PsapDnsShortName: sbc_node reads both from the
  // unfinished model.
  model.DnsZoneDomain = site.SbcLabels.ZelClient + "." + site.PsapDNSDomain;
  model.SSHKeyName = site.SSHKeyName;
  model.SSHKeyString = site.SSHKeyString;
  model.ASN = site.PsapAsn;
  model.Client = site.SbcLabels.ZelClient;
  // Entries after the second are ignored; the length checks above make both indexes valid.
  for (std::size_t k = 0; k < kNodesPerList; ++k) {
    model.SbcData.push_back(sbc_node(site.SbcNetwork[k], k, model));
    model.SrxData.push_back(srx_node(site.SrxNetwork[k], k));
  }
  model.ClusterNetPrefixIp6 = site.ClusterNetPrefixIP6;
  return model;
}

std::string client_folder(const std::string& root, const psapData& model) {
  return root + "/" + model.Client;
}

std::string node_file_path(const std::string& client_folder, const nodeData& node) {
  return client_folder + "/" + node.Hostname + ".yaml";
}

std::string refused_key(const base::Error& refusal) {
  std::string_view text = refusal.text;
  if (!text.starts_with(kRefusalStart)) return {};
  text.remove_prefix(kRefusalStart.size());
  // The key ends at the first blank, so no key may contain one: "site data: sbc:network needs at
  // least ..." gives "sbc:network".
  return std::string(text.substr(0, text.find(' ')));
}

}  // namespace model
