/*
 * Builds the fixed data that render tests run templates against, and turns template text into an
 * output and error pair. model() assembles node() records into one psapData record, whose Inc
 * method templates can call. Values are matched to fields by position, so a change in either
 * type's field list must be repeated where its records are built.
 */
#include "sample_model.h"

#include <cstdint>
#include <limits>

namespace tmpl::sample {
namespace {

// Reads args[0] as an integer without a check, relying on the one Kind::Int parameter declared in
// psap_type(). The largest int64 is refused first, since n + 1 would overflow.
base::Result<Value> inc(const Value& /*self*/, std::span<const Value> args) {
  std::int64_t n = args[0].as_int();
  if (n == std::numeric_limits<std::int64_t>::max()) return base::Error{"integer overflow"};
  return Value::integer(n + 1);
}

}  // namespace

const RecordType& node_type() {
  // A function-local static is built once, on the first call, and the returned reference stays
  // valid for later ones.
  static const RecordType type{
      "nodeData", {"Idx", "Hostname", "Ip6", "Ip4", "Ip6Nomask", "Ip4Nomask"}, {}};
  return type;
}

const RecordType& psap_type() {
  static const RecordType type{
      "psapData",
      {"PsapDnsShortName", "DnsZoneDomain", "SSHKeyName", "SSHKeyString", "ASN", "Client",
       "SbcData", "SbcCurrent", "SrxData", "ClusterNetPrefixIp6"},
      {Method{"Inc", {Kind::Int}, inc}}};
  return type;
}

Value node(std::int64_t idx, const std::string& hostname, const std::string& ip6,
           const std::string& ip4, const std::string& ip6_nomask, const std::string& ip4_nomask) {
  return Value::record(node_type(),
                       {Value::integer(idx), Value::text(hostname), Value::text(ip6),
                        Value::text(ip4), Value::text(ip6_nomask), Value::text(ip4_nomask)})
      .value();
}

// Any `current` other than 0 selects sbc1.
Value model(int current) {
  Value sbc0 = node(1, "sbc0-p.c.d", "fd00::10/64", "10.0.0.10/24", "fd00::10", "10.0.0.10");
  Value sbc1 = node(2, "sbc1-p.c.d", "fd00::11/64", "10.0.0.11/24", "fd00::11", "10.0.0.11");
  Value srx1 = node(1, "srx1", "fd00::1/64", "10.0.0.1/24", "", "");
  Value srx2 = node(2, "srx2", "fd00::2/64", "10.0.0.2/24", "", "");
  return Value::record(psap_type(),
                       {Value::text("p"), Value::text("c.d"), Value::text("ops"),
                        Value::text("ssh-ed25519 AAAA"), Value::text("65001"), Value::text("c"),
                        Value::list({sbc0, sbc1}, "nodeData"), current == 0 ? sbc0 : sbc1,
                        Value::list({srx1, srx2}, "nodeData"), Value::text("fd00:1::/48")})
      .value();
}

Rendered render_text(const std::string& text, const Value& data) {
  base::Result<Template> loaded = parse("t.tmpl", text);
  if (!loaded) return Rendered{"", "load: " + loaded.error().text};
  StringSink sink;
  base::Status rendered = render(loaded.value(), data, sink);
  // Output is returned even when rendering fails, so a test can check what was written before the
  // error.
  return Rendered{sink.str(), rendered ? "" : rendered.error().text};
}

std::string error_at(int line, int column, const std::string& element,
                     const std::string& description, const std::string& executing) {
  return "template: t.tmpl:" + std::to_string(line) + ":" + std::to_string(column) +
         ": executing \"" + executing + "\" at <" + element + ">: " + description;
}

}  // namespace tmpl::sample
