/*
 * Builds shapes from described types, takes them apart by kind, merges them and puts them into
 * words. A detail such as int_value or list_length has meaning only while the bit of its kind is
 * set in kinds, so part() copies just the details of its kind and join() ignores those of a side
 * that lacks the kind. Shapes own none of the types, fields or names they point to. Doubt widens a
 * shape: when two sides disagree on a detail, it falls back to its "not known" value.
 */
#include "tmpl/detail/check_shape.h"

#include <algorithm>
#include <type_traits>

#include "tmpl/check.h"

namespace tmpl::detail {
namespace {

// Merges one detail of two shapes. If both sides have the kind, the detail survives only when
// equal; if one has it, that side's detail stands. The type_identity_t keeps the last argument out
// of deduction, so nullptr and std::nullopt can be passed as they are.
template <typename T>
T same_or(const T& a, bool a_has, const T& b, bool b_has,
          const std::type_identity_t<T>& otherwise) {
  if (a_has && b_has) return a == b ? a : otherwise;
  return a_has ? a : b;
}

}  // namespace

// Gives nothing for the empty shape as well as for one of several kinds.
std::optional<Kind> Shape::single_kind() const {
  for (const Kind kind : kKindsInOrder) {
    if (only(kind)) return kind;
  }
  return std::nullopt;
}

Shape Shape::unknown() {
  Shape shape;
  shape.kinds = kEveryKind;
  return shape;
}

Shape Shape::of(Kind kind) {
  Shape shape;
  shape.kinds = kind_bit(kind);
  return shape;
}

// Keeps the address of the type, which must therefore outlive the shape.
Shape Shape::of_record(const RecordType& type) {
  Shape shape = of(Kind::Record);
  shape.record = &type;
  return shape;
}

Shape Shape::of_static(const StaticKind& kind) {
  Shape shape = of(kind.kind);
  if (kind.kind == Kind::Record) shape.record = kind.record;
  if (kind.kind == Kind::List) {
    // An item kind of Absent means that the items are not described, so they may be anything.
    shape.items = kind.item == Kind::Absent ? kEveryKind : kind_bit(kind.item);
    // One pointer in StaticKind serves both uses: the type of the record itself, or that of a
    // list's records.
    if (kind.item == Kind::Record) shape.item_record = kind.record;
  }
  return shape;
}

Shape Shape::of_field(const RecordType& type, std::size_t index) {
  const FieldType* field = type.field_type(index);
  if (field == nullptr) return unknown();
  Shape shape = of_static(field->kind);
  if (field->kind.kind == Kind::List) shape.list_length = field->items;
  // The origin is kept only for fields that have something to say about empty members, so other
  // fields of the same type give equal shapes.
  if (!field->always_empty.empty()) {
    shape.origin = field;
    shape.origin_name = &type.fields[index];
  }
  return shape;
}

Shape Shape::of_result(const Method& method) {
  // Absent as a result kind stands for a result that is not described, not for a method that gives
  // no value.
  if (method.result.kind == Kind::Absent) return unknown();
  return of_static(method.result);
}

Shape Shape::part(Kind kind) const {
  if (!may(kind)) return none();
  Shape shape = of(kind);
  switch (kind) {
    case Kind::Record:
      shape.record = record;
      shape.origin = origin;
      shape.origin_name = origin_name;
      break;
    case Kind::List:
      shape.items = items;
      shape.item_record = item_record;
      shape.list_length = list_length;
      shape.origin = origin;
      shape.origin_name = origin_name;
      break;
    case Kind::Int:
      shape.int_value = int_value;
      break;
    case Kind::Bool:
      shape.bool_value = bool_value;
      break;
    case Kind::Float:
      shape.float_value = float_value;
      break;
    case Kind::Text:
      shape.text_value = text_value;
      break;
    default:
      break;
  }
  return shape;
}

Shape Shape::present() const {
  Shape shape = *this;
  // The complement is computed as an int, hence the cast back to the narrow type.
  shape.kinds = static_cast<KindBits>(kinds & ~kind_bit(Kind::Absent));
  return shape;
}

Shape Shape::item() const {
  if (!may(Kind::List)) return none();
  Shape shape;
  shape.kinds = items;
  // Record details go along only if an item can be a record. The list's origin passes to the item,
  // since for a list it speaks of the fields of its items.
  if ((items & kind_bit(Kind::Record)) != 0) {
    shape.record = item_record;
    shape.origin = origin;
    shape.origin_name = origin_name;
  }
  return shape;
}

// Tests each kind on its own and joins those that can be true: absent, the constant 0 or any text
// gives just text. Bytes and records pass untested, as no value is kept for a byte and a record is
// always true.
Shape Shape::truthy() const {
  Shape shape;
  for (const Kind kind : kKindsInOrder) {
    const Shape piece = part(kind);
    if (piece.empty()) continue;
    bool can_be_true = true;
    switch (kind) {
      case Kind::Absent:
        can_be_true = false;
        break;
      case Kind::Bool:
        can_be_true = !bool_value.has_value() || *bool_value;
        break;
      case Kind::Int:
        can_be_true = !int_value.has_value() || *int_value != 0;
        break;
      case Kind::Float:
        can_be_true = !float_value.has_value() || *float_value != 0;
        break;
      case Kind::Text:
        can_be_true = !text_value.has_value() || !text_value->empty();
        break;
      case Kind::List:
        // An unknown length is -1 and passes; only a list known to be empty is left out.
        can_be_true = list_length != 0;
        break;
      default:
        break;
    }
    if (can_be_true) shape = join(shape, piece);
  }
  return shape;
}

// Not the opposite of may_be_truthy(): an int without a known value makes both true, and the empty
// shape makes both false.
bool Shape::may_be_falsy() const {
  if (may(Kind::Absent)) return true;
  for (const Kind kind : kKindsInOrder) {
    if (!may(kind)) continue;
    switch (kind) {
      case Kind::Bool:
        if (!bool_value.has_value() || !*bool_value) return true;
        break;
      case Kind::Int:
        if (!int_value.has_value() || *int_value == 0) return true;
        break;
      case Kind::Float:
        if (!float_value.has_value() || *float_value == 0) return true;
        break;
      case Kind::Text:
        if (!text_value.has_value() || text_value->empty()) return true;
        break;
      case Kind::List:
        // Takes in both 0, known to be empty, and -1, a length that is not known.
        if (list_length <= 0) return true;
        break;
      case Kind::Byte:
        // A shape holds no constant for a byte, so zero cannot be ruled out.
        return true;
      default:
        break;
    }
  }
  return false;
}

bool Shape::never_empty() const {
  if (only(Kind::Record)) return true;
  // An unknown length, -1, fails this test too.
  return only(Kind::List) && list_length > 0;
}

std::optional<std::string> Shape::type_name(Kind kind) const {
  switch (kind) {
    case Kind::Record:
      if (record == nullptr) return std::nullopt;
      return record->name;
    case Kind::List: {
      const Shape items_shape = item();
      if (items_shape.kinds == kind_bit(Kind::Record)) {
        if (item_record == nullptr) return std::nullopt;
        return "[]" + item_record->name;
      }
      // Names the list only when its items have exactly one kind; with items of int or text no bit
      // pattern matches, and the name stays unknown.
      for (const Kind each : kKindsInOrder) {
        if (items_shape.kinds == kind_bit(each) && each != Kind::Absent && each != Kind::List) {
          return "[]" + std::string(kind_name(each));
        }
      }
      return std::nullopt;
    }
    case Kind::Absent:
      return std::string("<nil>");
    default:
      return std::string(kind_name(kind));
  }
}

StaticKinds Shape::to_static() const {
  StaticKinds out;
  if (is_unknown()) {
    out.unknown = true;
    return out;
  }
  for (const Kind kind : kKindsInOrder) {
    if (!may(kind)) continue;
    StaticKind one{kind};
    if (kind == Kind::Record) {
      one.record = record;
      // The record kind is still listed below, but without a type, so the result is also marked as
      // not fully known.
      if (record == nullptr) out.unknown = true;
    }
    if (kind == Kind::List) {
      const Shape items_shape = item();
      for (const Kind each : kKindsInOrder) {
        // Items of several kinds match none of these, and the item kind stays at its default.
        if (items_shape.kinds == kind_bit(each)) one.item = each;
      }
      if (one.item == Kind::Record) one.record = item_record;
    }
    out.kinds.push_back(one);
  }
  return out;
}

// Calls with the constants 1 and 2 become equal shapes, so pass_for() can give them the same pass.
// The list length stays, so lists of different known lengths remain distinct.
Shape Shape::for_call() const {
  Shape shape = *this;
  shape.int_value.reset();
  shape.bool_value.reset();
  shape.float_value.reset();
  shape.text_value.reset();
  return shape;
}

Shape join(const Shape& a, const Shape& b) {
  // The empty shape changes nothing in a join, which lets truthy() and CheckRun::action() start
  // from one and add to it.
  if (a.empty()) return b;
  if (b.empty()) return a;
  Shape shape;
  shape.kinds = static_cast<KindBits>(a.kinds | b.kinds);
  const bool a_record = a.may(Kind::Record);
  const bool b_record = b.may(Kind::Record);
  shape.record = same_or<const RecordType*>(a.record, a_record, b.record, b_record, nullptr);
  const bool a_list = a.may(Kind::List);
  const bool b_list = b.may(Kind::List);
  if (a_list || b_list) {
    shape.items =
        a_list && b_list ? static_cast<KindBits>(a.items | b.items) : (a_list ? a.items : b.items);
    // A list whose items cannot be records has no say in the record type of the result.
    const bool a_items = a_list && (a.items & kind_bit(Kind::Record)) != 0;
    const bool b_items = b_list && (b.items & kind_bit(Kind::Record)) != 0;
    shape.item_record =
        same_or<const RecordType*>(a.item_record, a_items, b.item_record, b_items, nullptr);
    // Lengths 3 and 3 stay 3, while 2 and 3 become -1.
    shape.list_length = same_or<std::int64_t>(a.list_length, a_list, b.list_length, b_list, -1);
  }
  const bool a_origin = a_record || a_list;
  const bool b_origin = b_record || b_list;
  shape.origin = same_or<const FieldType*>(a.origin, a_origin, b.origin, b_origin, nullptr);
  // Taken from the side that supplied the origin, so that field and name stay a pair.
  shape.origin_name =
      shape.origin == nullptr ? nullptr : (a_origin ? a.origin_name : b.origin_name);
  // The constant 5 joined with a text stays 5, but joined with an int of unknown value it is
  // dropped, as both sides then have the kind and differ.
  shape.int_value =
      same_or(a.int_value, a.may(Kind::Int), b.int_value, b.may(Kind::Int), std::nullopt);
  shape.bool_value =
      same_or(a.bool_value, a.may(Kind::Bool), b.bool_value, b.may(Kind::Bool), std::nullopt);
  shape.float_value =
      same_or(a.float_value, a.may(Kind::Float), b.float_value, b.may(Kind::Float), std::nullopt);
  shape.text_value =
      same_or(a.text_value, a.may(Kind::Text), b.text_value, b.may(Kind::Text), std::nullopt);
  return shape;
}

std::string describe(const Shape& shape) {
  if (shape.only(Kind::Absent)) return "without a value";
  if (shape.is_unknown()) return "with a value of any type";
  std::string names;
  std::size_t count = 0;
  for (const Kind kind : kKindsInOrder) {
    // Absent is left out of the list of types and added at the end, as in "with a value of type
    // int or string, or without one".
    if (!shape.may(kind) || kind == Kind::Absent) continue;
    const std::optional<std::string> name = shape.type_name(kind);
    if (count++ > 0) names += " or ";
    // A record or list whose type is not known is named by its kind alone.
    names += name.value_or(std::string(kind_name(kind)));
  }
  std::string text = "with a value of type " + names;
  if (shape.may(Kind::Absent)) text += ", or without one";
  return text;
}

}  // namespace tmpl::detail
