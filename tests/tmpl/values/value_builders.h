// Short builders for the values in the test tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tmpl/value.h"

namespace tmpl::testing {

inline Value I(std::int64_t i) {
  return Value::integer(i);
}
inline Value Y(std::uint8_t b) {
  return Value::byte(b);
}
inline Value F(double d) {
  return Value::real(d);
}
inline Value B(bool b) {
  return Value::boolean(b);
}
inline Value T(std::string s) {
  return Value::text(std::move(s));
}
inline Value Nil() {
  return Value();
}
inline Value L(std::vector<Value> items, std::string elem_type = {}) {
  return Value::list(std::move(items), std::move(elem_type));
}
inline Value Ints(std::vector<std::int64_t> items) {
  std::vector<Value> values;
  for (const std::int64_t i : items) values.push_back(I(i));
  return L(std::move(values), "int");
}

// A record type shaped like a node, and one like the whole model (with a
// list field, so that it cannot be compared).
inline const RecordType& node_type() {
  static const RecordType type{"nodeData", {"Idx", "Hostname", "Ip6"}, {}};
  return type;
}
inline const RecordType& site_type() {
  static const RecordType type{"psapData", {"Client", "SbcData", "SbcCurrent"}, {}};
  return type;
}
inline Value Node(std::int64_t idx, std::string host, Value ip6 = T("fd00::1/64")) {
  return Value::record(node_type(), {I(idx), T(std::move(host)), std::move(ip6)}).value();
}
inline Value Site() {
  return Value::record(site_type(), {T("acme"), L({Node(0, "sbc1"), Node(1, "sbc2")}, "nodeData"),
                                     Node(0, "sbc1")})
      .value();
}

}  // namespace tmpl::testing
