// What a value may be at some point of a template, as the static checks
// know it without the data: a set of kinds, with the record type of a
// record, the items of a list, the length of a list whose length every
// value shares, and the value itself for a constant. A shape of every kind,
// with no record type, stands for "unknown": anything may be there, and no
// check can find fault with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tmpl/check.h"
#include "tmpl/value.h"

namespace tmpl::detail {

using KindBits = std::uint16_t;

constexpr KindBits kind_bit(Kind kind) {
  return static_cast<KindBits>(1U << static_cast<unsigned>(kind));
}
inline constexpr KindBits kEveryKind = 0xFF;

// Every kind, in the order in which the checks go through the parts of a
// shape.
inline constexpr std::array<Kind, 8> kKindsInOrder = {Kind::Absent, Kind::Bool,  Kind::Int,
                                                      Kind::Byte,   Kind::Float, Kind::Text,
                                                      Kind::List,   Kind::Record};

struct Shape {
  KindBits kinds = 0;                       // none: no value gets here
  const RecordType* record = nullptr;       // Record: its type; none: any record
  KindBits items = kEveryKind;              // List: the kinds of its items
  const RecordType* item_record = nullptr;  // List of records: their type; none: any
  std::int64_t list_length = -1;            // List: the items of every such list, or -1
  // Record, or List of records: the field it was read from, and its name,
  // when its always_empty names fields of it (of its items) that are
  // always empty.
  const FieldType* origin = nullptr;
  const std::string* origin_name = nullptr;
  // The value of a constant, for its kind (a text: in the checked
  // template's strings, which outlive every shape).
  std::optional<std::int64_t> int_value;
  std::optional<bool> bool_value;
  std::optional<double> float_value;
  std::optional<std::string_view> text_value;

  static Shape none() { return Shape{}; }
  static Shape unknown();
  static Shape of(Kind kind);
  static Shape of_record(const RecordType& type);
  static Shape of_static(const StaticKind& kind);
  // The shape of the values of field `index` of `type`; unknown when the
  // field is not described.
  static Shape of_field(const RecordType& type, std::size_t index);
  // The shape of what `method` gives; unknown when its result is not
  // described.
  static Shape of_result(const Method& method);

  bool may(Kind kind) const { return (kinds & kind_bit(kind)) != 0; }
  bool only(Kind kind) const { return kinds == kind_bit(kind); }
  bool empty() const { return kinds == 0; }
  bool is_unknown() const { return kinds == kEveryKind && record == nullptr; }
  // Its kind, when it has one kind only.
  std::optional<Kind> single_kind() const;

  // The part of this shape that is of `kind`.
  Shape part(Kind kind) const;
  // Without the absent possibility.
  Shape present() const;
  // The shape of a list's items (for the List part).
  Shape item() const;
  // What a condition lets through: the values that are true.
  Shape truthy() const;
  bool may_be_truthy() const { return !truthy().empty(); }
  bool may_be_falsy() const;
  // Whether the value is a record or a list that is never empty.
  bool never_empty() const;

  // The name of the type of the `kind` part, as a rendering names it in its
  // errors; none when this shape does not tell it.
  std::optional<std::string> type_name(Kind kind) const;
  // The shape as the public interface describes kinds.
  StaticKinds to_static() const;
  // Without constants, as a sub-template is checked for it.
  Shape for_call() const;

  friend bool operator==(const Shape&, const Shape&) = default;
};

// Either of two shapes.
Shape join(const Shape& a, const Shape& b);

// "a value of type nodeData", "without a value", "a value of type int or string".
std::string describe(const Shape& shape);

}  // namespace tmpl::detail
