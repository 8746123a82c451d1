// The model as records of the template engine. Each record type is one table
// of {name, kind, description, reader} rows, in the order templates print the
// fields: the engine's type description (names, kinds, what each field holds)
// and every record value come from the same rows, and a value that does not
// have its row's kind is refused, so that names, kinds and values cannot
// drift apart.
#include <array>
#include <string_view>

#include "model/model.h"

namespace model {
namespace {

// The kind of a field as templates see it.
enum class Shown : std::uint8_t {
  Text,
  Integer,
  Node,      // a nodeData record
  SbcNodes,  // a list of kNodesPerList nodeData records
  SrxNodes,  // the same, of SRX nodes: their addresses without mask stay empty
};

// One field as templates see it: its name, its kind, one line on what it
// holds (naming the site data key it comes from), and how to read it from a
// record.
template <class Record>
struct ExposedField {
  std::string_view name;
  Shown kind;
  std::string_view description;
  // A plain function pointer, which lambdas without captures convert to, so the tables can be
  // constexpr. It returns a Result because reading a nested record or list can fail.
  base::Result<tmpl::Value> (*read)(const Record&);
};

// N is part of the type, so record_value knows the number of values before it reads them.
template <class Record, std::size_t N>
using FieldTable = std::array<ExposedField<Record>, N>;

const tmpl::RecordType& node_type();

// SRX nodes get no address without its prefix length (derive.cpp).
constexpr std::array<std::string_view, 2> kEmptyInSrxNodes = {"Ip6Nomask", "Ip4Nomask"};

tmpl::FieldType field_type(Shown kind, std::string_view description) {
  tmpl::FieldType type;
  type.description = std::string(description);
  switch (kind) {
    case Shown::Text:
      type.kind = {tmpl::Kind::Text};
      break;
    case Shown::Integer:
      type.kind = {tmpl::Kind::Int};
      break;
    case Shown::Node:
      type.kind = {tmpl::Kind::Record, &node_type()};
      break;
    case Shown::SbcNodes:
    case Shown::SrxNodes:
      type.kind = {tmpl::Kind::List, &node_type(), tmpl::Kind::Record};
      type.items = static_cast<std::int64_t>(kNodesPerList);
      if (kind == Shown::SrxNodes) {
        type.always_empty.assign(kEmptyInSrxNodes.begin(), kEmptyInSrxNodes.end());
      }
      break;
  }
  return type;
}

template <class Record, std::size_t N>
tmpl::RecordType record_type(std::string_view name, const FieldTable<Record, N>& table,
                             std::vector<tmpl::Method> methods) {
  tmpl::RecordType type{std::string(name), {}, std::move(methods)};
  for (const ExposedField<Record>& field : table) {
    type.fields.emplace_back(field.name);
    type.field_types.push_back(field_type(field.kind, field.description));
  }
  return type;
}

// Whether `value` is what its field's type says.
bool has_type(const tmpl::Value& value, const tmpl::FieldType& type) {
  if (value.kind() != type.kind.kind) return false;
  switch (value.kind()) {
    case tmpl::Kind::Record:
      return value.as_record().type == type.kind.record;
    case tmpl::Kind::List: {
      const tmpl::ListView list = value.as_list();
      if (type.items >= 0 && list.items.size() != static_cast<std::size_t>(type.items)) {
        return false;
      }
      for (const tmpl::Value& item : list.items) {
        if (item.kind() != type.kind.item) return false;
        if (item.kind() == tmpl::Kind::Record && item.as_record().type != type.kind.record) {
          return false;
        }
      }
      return type.kind.item != tmpl::Kind::Record || list.elem_type == type.kind.record->name;
    }
    default:
      return true;
  }
}

template <class Record, std::size_t N>
base::Result<tmpl::Value> record_value(const tmpl::RecordType& type,
                                       const FieldTable<Record, N>& table, const Record& record) {
  std::vector<tmpl::Value> values;
  values.reserve(N);
  for (std::size_t i = 0; i < N; ++i) {
    base::Result<tmpl::Value> value = table[i].read(record);
    if (!value) return value.error();
    if (!has_type(value.value(), type.field_types[i])) {
      return base::Error{"record " + type.name + ": field " + std::string(table[i].name) +
                         " does not hold what its type says (" +
                         tmpl::type_name(type.field_types[i].kind) + ")"};
    }
    values.push_back(std::move(value).value());
  }
  return tmpl::Value::record(type, std::move(values));
}

// Fixes the return type as a Result, so that the lambdas in the rows, whose return type is deduced
// from this call, match the reader pointer.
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
  return tmpl::Value::list(std::move(items), node_type().name);
}

constexpr FieldTable<nodeData, 6> kNodeFields = {{
    {"Idx", Shown::Integer,
     "the position of the node's entry in sbc:network or srx:network, counted from 1",
     [](const nodeData& n) -> base::Result<tmpl::Value> { return tmpl::Value::integer(n.Idx); }},
    {"Hostname", Shown::Text,
     "the node's host name: sbc0- or sbc1-, psap:dns:name, a dot and DnsZoneDomain for an SBC "
     "node; srx1 or srx2 for an SRX node",
     [](const nodeData& n) { return text(n.Hostname); }},
    {"Ip6", Shown::Text, "the ip6 of the node's entry in sbc:network or srx:network, as written",
     [](const nodeData& n) { return text(n.Ip6); }},
    {"Ip4", Shown::Text, "the ip4 of the node's entry in sbc:network or srx:network, as written",
     [](const nodeData& n) { return text(n.Ip4); }},
    {"Ip6Nomask", Shown::Text,
     "the ip6 of the node's entry in sbc:network up to its first \"/\" (empty for SRX nodes)",
     [](const nodeData& n) { return text(n.Ip6Nomask); }},
    {"Ip4Nomask", Shown::Text,
     "the ip4 of the node's entry in sbc:network up to its first \"/\" (empty for SRX nodes)",
     [](const nodeData& n) { return text(n.Ip4Nomask); }},
}};

constexpr FieldTable<psapData, 10> kPsapFields = {{
    {"PsapDnsShortName", Shown::Text, "psap:dns:name, the site's short DNS name",
     [](const psapData& m) { return text(m.PsapDnsShortName); }},
    {"DnsZoneDomain", Shown::Text, "zel:client, a dot, then psap:dns:domain",
     [](const psapData& m) { return text(m.DnsZoneDomain); }},
    {"SSHKeyName", Shown::Text, "ssh:key:name",
     [](const psapData& m) { return text(m.SSHKeyName); }},
    {"SSHKeyString", Shown::Text, "ssh:key:string",
     [](const psapData& m) { return text(m.SSHKeyString); }},
    {"ASN", Shown::Text, "psap:asn, the site's AS number",
     [](const psapData& m) { return text(m.ASN); }},
    {"Client", Shown::Text, "zel:client, the client the site belongs to",
     [](const psapData& m) { return text(m.Client); }},
    {"SbcData", Shown::SbcNodes, "the two SBC nodes, from the first two entries of sbc:network",
     [](const psapData& m) { return node_list(m.SbcData); }},
    {"SbcCurrent", Shown::Node,
     "the SBC node whose file is being rendered: one of SbcData, from sbc:network",
     [](const psapData& m) { return to_value(m.SbcCurrent); }},
    {"SrxData", Shown::SrxNodes, "the two SRX nodes, from the first two entries of srx:network",
     [](const psapData& m) { return node_list(m.SrxData); }},
    {"ClusterNetPrefixIp6", Shown::Text, "cluster:net:prefix:ip6",
     [](const psapData& m) { return text(m.ClusterNetPrefixIp6); }},
}};

// `args` must hold an Int at index 0, as the signature in psap_type declares; nothing is tested
// here. An overflow in Inc comes back as an error.
base::Result<tmpl::Value> call_inc(const tmpl::Value& /*self*/, std::span<const tmpl::Value> args) {
  base::Result<std::int64_t> next = Inc(args[0].as_int());
  if (!next) return next.error();
  return tmpl::Value::integer(next.value());
}

// Built on the first call and then shared, so each node record refers to the same type object,
// which lives until the program exits.
const tmpl::RecordType& node_type() {
  static const tmpl::RecordType type = record_type("nodeData", kNodeFields, {});
  return type;
}

tmpl::Method inc_method() {
  return tmpl::Method{
      "Inc", {tmpl::Kind::Int}, call_inc, {tmpl::Kind::Int}, "Inc N gives the integer N plus one"};
}

}  // namespace

const tmpl::RecordType& psap_type() {
  static const tmpl::RecordType type = record_type("psapData", kPsapFields, {inc_method()});
  return type;
}

// Pairs the node type with its own table, as record_value needs. node_list and the SbcCurrent row
// come through here.
base::Result<tmpl::Value> to_value(const nodeData& node) {
  return record_value(node_type(), kNodeFields, node);
}

base::Result<tmpl::Value> to_value(const psapData& model) {
  return record_value(psap_type(), kPsapFields, model);
}

base::Result<tmpl::Value> to_value(const psapData& model, const nodeData& current) {
  psapData rendered = model;
  rendered.SbcCurrent = current;
  return to_value(rendered);
}

}  // namespace model
