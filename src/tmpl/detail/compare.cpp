/*
 * Equality and ordering both sort each value's kind into a comparison class first, then compare
 * payloads within that class. Equality recurses through records: equal hands a pair to
 * equal_records, which passes each pair of fields to equal_fields, which comes back to equal.
 * Results carry either a bool or an error description, and an error from a nested field travels
 * out unchanged.
 */
#include "tmpl/detail/compare.h"

#include "tmpl/detail/failure_texts.h"

namespace tmpl::detail {
namespace {

// Widens both integer kinds to one signed type, so Byte 65 equals Int 65. Whatever is not a Byte
// is read as an Int, so callers check the class first.
std::int64_t integer_of(const Value& v) {
  return v.kind() == Kind::Byte ? v.as_byte() : v.as_int();
}

base::Result<bool> equal(const Value& a, const Value& b);

// Fields compare like values, except that a field of another kind than its
// counterpart makes the records differ; a list field makes them
// non-comparable.
base::Result<bool> equal_fields(const Value& record, const Value& fa, const Value& fb) {
  if (fa.kind() == Kind::List || fb.kind() == Kind::List) {
    return base::Error{failure_text::non_comparable(record.type_name())};
  }
  // Must precede equal, which would report differing classes as an error; here Int 1 against Text
  // "1" is just unequal.
  if (compare_class(fa.kind()) != compare_class(fb.kind())) return false;
  if (fa.kind() == Kind::Record && fa.as_record().type != fb.as_record().type) return false;
  return equal(fa, fb);
}

base::Result<bool> equal_records(const Value& a, const Value& b) {
  const RecordData& ra = a.as_record();
  const RecordData& rb = b.as_record();
  if (ra.type != rb.type) return base::Error{std::string(failure_text::kIncompatibleComparison)};
  bool all_equal = true;
  for (std::size_t i = 0; i < ra.fields.size(); ++i) {
    // No early exit on a difference: a later list field must still raise its error. Fields (1,
    // list) against (2, list) fail rather than give false.
    base::Result<bool> same = equal_fields(a, ra.fields[i], rb.fields[i]);
    if (!same) return same;
    all_equal = all_equal && same.value();
  }
  return all_equal;
}

base::Result<bool> equal(const Value& a, const Value& b) {
  const CompareClass ca = compare_class(a.kind());
  const CompareClass cb = compare_class(b.kind());
  // Absent is settled before the class check below, which would otherwise turn absent against 3
  // into an error instead of false.
  if (ca == CompareClass::Absent || cb == CompareClass::Absent) return ca == cb;
  if (ca != cb) return base::Error{std::string(failure_text::kIncompatibleComparison)};
  switch (ca) {
    case CompareClass::Bool:
      return a.as_bool() == b.as_bool();
    case CompareClass::Integer:
      return integer_of(a) == integer_of(b);
    case CompareClass::Float:
      return a.as_float() == b.as_float();
    case CompareClass::Text:
      return a.as_text() == b.as_text();
    case CompareClass::List:
      return base::Error{failure_text::non_comparable(a.type_name())};
    case CompareClass::Record:
      return equal_records(a, b);
    case CompareClass::Absent:
      break;
  }
  return true;
}

}  // namespace

CompareClass compare_class(Kind kind) {
  switch (kind) {
    case Kind::Absent:
      return CompareClass::Absent;
    case Kind::Bool:
      return CompareClass::Bool;
    case Kind::Int:
    case Kind::Byte:
      return CompareClass::Integer;
    case Kind::Float:
      return CompareClass::Float;
    case Kind::Text:
      return CompareClass::Text;
    case Kind::List:
      return CompareClass::List;
    case Kind::Record:
      return CompareClass::Record;
  }
  return CompareClass::Absent;
}

base::Result<bool> equals_any(const Value& first, std::span<const Value> others) {
  for (const Value& other : others) {
    base::Result<bool> same = equal(first, other);
    // The first match or error ends the search, so order matters: 1 against (1, "a") is true,
    // against ("a", 1) an error. No others gives false.
    if (!same || same.value()) return same;
  }
  return false;
}

bool orderable(CompareClass c) {
  return c == CompareClass::Integer || c == CompareClass::Float || c == CompareClass::Text;
}

base::Result<bool> less_than(const Value& a, const Value& b) {
  const CompareClass ca = compare_class(a.kind());
  const CompareClass cb = compare_class(b.kind());
  // Tested before the mismatch, so Bool against Int is an invalid comparison, while Int against
  // Text is an incompatible one.
  if (!orderable(ca) || !orderable(cb)) {
    return base::Error{std::string(failure_text::kInvalidComparison)};
  }
  if (ca != cb) return base::Error{std::string(failure_text::kIncompatibleComparison)};
  switch (ca) {
    case CompareClass::Integer:
      return integer_of(a) < integer_of(b);
    case CompareClass::Float:
      return a.as_float() < b.as_float();
    // Only Text gets here, since orderable let through just three classes.
    default:
      return a.as_text() < b.as_text();
  }
}

}  // namespace tmpl::detail
