// The model as records of the template engine. Each record type is one table
// of {name, reader} rows, in the order templates print the fields: the
// engine's type description and every record value come from the same rows.
#include <array>
#include <string_view>

#include "model/model.h"

namespace model {
namespace {

// One field as templates see it: its name, and how to read it from a record.
template <class Record>
struct ExposedField {
  std::string_view name;
  base::Result<tmpl::Value> (*read)(const Record&);
};

template <class Record, std::size_t N>
using FieldTable = std::array<ExposedField<Record>, N>;

template <class Record, std::size_t N>
tmpl::RecordType record_type(std::string_view name, const FieldTable<Record, N>& table,
                             std::vector<tmpl::Method> methods) {
  tmpl::RecordType type{std::string(name), {}, std::move(methods)};
  for (const ExposedField<Record>& field : table) type.fields.emplace_back(field.name);
  return type;
}

template <class Record, std::size_t N>
base::Result<tmpl::Value> record_value(const tmpl::RecordType& type,
                                       const FieldTable<Record, N>& table, const Record& record) {
  std::vector<tmpl::Value> values;
  values.reserve(N);
  for (const ExposedField<Record>& field : table) {
    base::Result<tmpl::Value> value = field.read(record);
    if (!value) return value.error();
    values.push_back(std::move(value).value());
  }
  return tmpl::Value::record(type, std::move(values));
}

base::Result<tmpl::Value> text(const std::string& s) {
  return tmpl::Value::text(s);
}

base::Result<tmpl::Value> node_list(const std::vector<nodeData>& nodes) {
  std::vector<tmpl::Value> items;
  items.reserve(nodes.size());
  for (const nodeData& node : nodes) {
    base::Result<tmpl::Value> item = to_value(node);
    if (!item) return item.error();
    items.push_back(std::move(item).value());
  }
  return tmpl::Value::list(std::move(items), "nodeData");
}

constexpr FieldTable<nodeData, 6> kNodeFields = {{
    {"Idx",
     [](const nodeData& n) -> base::Result<tmpl::Value> { return tmpl::Value::integer(n.Idx); }},
    {"Hostname", [](const nodeData& n) { return text(n.Hostname); }},
    {"Ip6", [](const nodeData& n) { return text(n.Ip6); }},
    {"Ip4", [](const nodeData& n) { return text(n.Ip4); }},
    {"Ip6Nomask", [](const nodeData& n) { return text(n.Ip6Nomask); }},
    {"Ip4Nomask", [](const nodeData& n) { return text(n.Ip4Nomask); }},
}};

constexpr FieldTable<psapData, 10> kPsapFields = {{
    {"PsapDnsShortName", [](const psapData& m) { return text(m.PsapDnsShortName); }},
    {"DnsZoneDomain", [](const psapData& m) { return text(m.DnsZoneDomain); }},
    {"SSHKeyName", [](const psapData& m) { return text(m.SSHKeyName); }},
    {"SSHKeyString", [](const psapData& m) { return text(m.SSHKeyString); }},
    {"ASN", [](const psapData& m) { return text(m.ASN); }},
    {"Client", [](const psapData& m) { return text(m.Client); }},
    {"SbcData", [](const psapData& m) { return node_list(m.SbcData); }},
    {"SbcCurrent", [](const psapData& m) { return to_value(m.SbcCurrent); }},
    {"SrxData", [](const psapData& m) { return node_list(m.SrxData); }},
    {"ClusterNetPrefixIp6", [](const psapData& m) { return text(m.ClusterNetPrefixIp6); }},
}};

base::Result<tmpl::Value> call_inc(const tmpl::Value& /*self*/, std::span<const tmpl::Value> args) {
  base::Result<std::int64_t> next = Inc(args[0].as_int());
  if (!next) return next.error();
  return tmpl::Value::integer(next.value());
}

const tmpl::RecordType& node_type() {
  static const tmpl::RecordType type = record_type("nodeData", kNodeFields, {});
  return type;
}

}  // namespace

const tmpl::RecordType& psap_type() {
  static const tmpl::RecordType type =
      record_type("psapData", kPsapFields, {tmpl::Method{"Inc", {tmpl::Kind::Int}, call_inc}});
  return type;
}

base::Result<tmpl::Value> to_value(const nodeData& node) {
  return record_value(node_type(), kNodeFields, node);
}

base::Result<tmpl::Value> to_value(const psapData& model) {
  return record_value(psap_type(), kPsapFields, model);
}

}  // namespace model
