// The render model: the one record every template sees, derived once per run
// from the site data, and its exposure to the template engine as the record
// types `psapData` and `nodeData`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "sitedata/site_data.h"
#include "tmpl/value.h"

namespace model {

// The nodes of each list the model keeps: the first entries of sbc:network
// and of srx:network; a site data file with fewer is refused.
inline constexpr std::size_t kNodesPerList = 2;

// One node (SBC or SRX), fields in the order templates print them.
struct nodeData {
  std::int64_t Idx = 0;  // position in its list, counted from 1
  std::string Hostname;
  std::string Ip6;        // as written in the site data
  std::string Ip4;        // as written in the site data
  std::string Ip6Nomask;  // Ip6 up to its first "/" (SBC nodes only)
  std::string Ip4Nomask;  // Ip4 up to its first "/" (SBC nodes only)
};

// The render model, fields in the order templates print them.
struct psapData {
  std::string PsapDnsShortName;
  std::string DnsZoneDomain;  // client "." domain
  std::string SSHKeyName;
  std::string SSHKeyString;
  std::string ASN;
  std::string Client;
  std::vector<nodeData> SbcData;  // exactly two
  nodeData SbcCurrent;            // the node being rendered; empty until set
  std::vector<nodeData> SrxData;  // exactly two
  std::string ClusterNetPrefixIp6;
};

// `n` plus one; fails instead of wrapping past the largest integer.
base::Result<std::int64_t> Inc(std::int64_t n);

// Derives the model from the site data. Refuses address lists with fewer
// than two entries, and names that would place the node files elsewhere
// than in the client folder under the working directory.
base::Result<psapData> derive(const sitedata::yamlDataStruct& site);
// The site data key that a refusal of derive() is about ("sbc:network",
// "zel:client"), so that tools can point at its line; empty for other errors.
std::string refused_key(const base::Error& refusal);

// The model as the template engine reads it: a `psapData` record with the
// method Inc, holding `nodeData` records.
// Fields are exposed under their names above, in the same order, each with
// its kind; SbcData and SrxData hold kNodesPerList nodes. Fails when a value
// does not have its field's kind (a list of another length), which a model
// from derive() never does.
base::Result<tmpl::Value> to_value(const psapData& model);
// The model as the rendering of one node file reads it: `model` with
// `current` as SbcCurrent.
base::Result<tmpl::Value> to_value(const psapData& model, const nodeData& current);
// The record type of to_value(const psapData&), with the kinds of its fields
// and of Inc, and a line on what each holds: templates are checked against it.
const tmpl::RecordType& psap_type();
base::Result<tmpl::Value> to_value(const nodeData& node);

// Where the node files go: ROOT/CLIENT, the client folder under the folder
// of the run, and in it HOSTNAME.yaml for each SBC node, the parts joined as
// text (derive() refused names that would lead elsewhere).
std::string client_folder(const std::string& root, const psapData& model);
std::string node_file_path(const std::string& client_folder, const nodeData& node);

}  // namespace model
