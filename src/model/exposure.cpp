// The model as records of the template engine. The descriptors are constant
// data: field names in the order templates print them, and the methods.
#include "model/model.h"

namespace model {
namespace {

const tmpl::RecordType& node_type() {
  static const tmpl::RecordType type{
      "nodeData", {"Idx", "Hostname", "Ip6", "Ip4", "Ip6Nomask", "Ip4Nomask"}, {}};
  return type;
}

base::Result<tmpl::Value> call_inc(const tmpl::Value& /*self*/, std::span<const tmpl::Value> args) {
  base::Result<std::int64_t> next = Inc(args[0].as_int());
  if (!next) return next.error();
  return tmpl::Value::integer(next.value());
}

const tmpl::RecordType& psap_type() {
  static const tmpl::RecordType type{
      "psapData",
      {"PsapDnsShortName", "DnsZoneDomain", "SSHKeyName", "SSHKeyString", "ASN", "Client",
       "SbcData", "SbcCurrent", "SrxData", "ClusterNetPrefixIp6"},
      {tmpl::Method{"Inc", {tmpl::Kind::Int}, call_inc}}};
  return type;
}

tmpl::Value node_list(const std::vector<nodeData>& nodes) {
  std::vector<tmpl::Value> items;
  items.reserve(nodes.size());
  for (const nodeData& node : nodes) items.push_back(to_value(node));
  return tmpl::Value::list(std::move(items), "nodeData");
}

}  // namespace

tmpl::Value to_value(const nodeData& node) {
  return tmpl::Value::record(
      node_type(), {tmpl::Value::integer(node.Idx), tmpl::Value::text(node.Hostname),
                    tmpl::Value::text(node.Ip6), tmpl::Value::text(node.Ip4),
                    tmpl::Value::text(node.Ip6Nomask), tmpl::Value::text(node.Ip4Nomask)});
}

tmpl::Value to_value(const psapData& model) {
  return tmpl::Value::record(
      psap_type(),
      {tmpl::Value::text(model.PsapDnsShortName), tmpl::Value::text(model.DnsZoneDomain),
       tmpl::Value::text(model.SSHKeyName), tmpl::Value::text(model.SSHKeyString),
       tmpl::Value::text(model.ASN), tmpl::Value::text(model.Client), node_list(model.SbcData),
       to_value(model.SbcCurrent), node_list(model.SrxData),
       tmpl::Value::text(model.ClusterNetPrefixIp6)});
}

}  // namespace model
