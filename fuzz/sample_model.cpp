#include "sample_model.h"

#include <climits>

namespace {

const tmpl::RecordType& node_type() {
  static const tmpl::RecordType type{
      "nodeData", {"Idx", "Hostname", "Ip6", "Ip4", "Ip6Nomask", "Ip4Nomask"}, {}};
  return type;
}

base::Result<tmpl::Value> inc(const tmpl::Value&, std::span<const tmpl::Value> args) {
  if (args[0].as_int() == INT64_MAX) return base::Error{"Inc: integer overflow"};
  return tmpl::Value::integer(args[0].as_int() + 1);
}

const tmpl::RecordType& psap_type() {
  static const tmpl::RecordType type{
      "psapData",
      {"PsapDnsShortName", "DnsZoneDomain", "SSHKeyName", "SSHKeyString", "ASN", "Client",
       "SbcData", "SbcCurrent", "SrxData", "ClusterNetPrefixIp6"},
      {tmpl::Method{"Inc", {tmpl::Kind::Int}, inc}}};
  return type;
}

tmpl::Value node(std::int64_t idx, const char* host) {
  return tmpl::Value::record(node_type(),
                             {tmpl::Value::integer(idx), tmpl::Value::text(host),
                              tmpl::Value::text("fd00::1/64"), tmpl::Value::text("10.0.0.1/24"),
                              tmpl::Value::text("fd00::1"), tmpl::Value::text("10.0.0.1")});
}

}  // namespace

tmpl::Value sample_model() {
  tmpl::Value sbc = tmpl::Value::list({node(1, "sbc0-s.c.d"), node(2, "sbc1-s.c.d")}, "nodeData");
  tmpl::Value srx = tmpl::Value::list({node(1, "srx1"), node(2, "srx2")}, "nodeData");
  return tmpl::Value::record(
      psap_type(),
      {tmpl::Value::text("s"), tmpl::Value::text("c.d"), tmpl::Value::text("k"),
       tmpl::Value::text("ssh-ed25519 AAAA"), tmpl::Value::text("65001"), tmpl::Value::text("c"),
       sbc, node(1, "sbc0-s.c.d"), srx, tmpl::Value::text("fd00::/64")});
}
