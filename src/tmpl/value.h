// The values a template works with. Callers (the render model) build Values;
// the engine reads them by field name and prints them.
//
// A Value is 32 bytes: its kind and either a scalar or a view of shared,
// immutable contents (a text's bytes, a list's items, a record's fields).
// Copies share those contents, and a cut of a text or a list (slice) is a
// view of the same storage, so copying and cutting cost no more than a
// reference count. The count is not atomic: one Value tree may be copied or
// destroyed by one thread at a time (renderings of one template on several
// threads each need their own copy of the data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tmpl {

enum class Kind : std::uint8_t { Absent, Bool, Int, Byte, Float, Text, List, Record };

// The name of a kind in messages: nil, bool, int, uint8, float64, string,
// list, record. Value::type_name() is more precise for lists and records.
std::string_view kind_name(Kind kind);

class Value;
struct RecordType;

// The kind of a value as it is known before any data is at hand: for a
// record its type, for a list the kind of its items (and their type, when
// they are records). The checks of check.h follow values by these.
struct StaticKind {
  Kind kind = Kind::Absent;
  const RecordType* record = nullptr;  // Record: its type. List: its items' type, when records
  Kind item = Kind::Absent;            // List: the kind of its items; Absent: not described
  friend bool operator==(const StaticKind&, const StaticKind&) = default;
};

// How a value of `kind` is named in messages, as Value::type_name() names
// it: bool, int, uint8, float64, string, the record type's name, []T for a
// list of T ("[]interface {}" when its items are not described), <nil>.
std::string type_name(const StaticKind& kind);

// What is known of a field besides its name.
struct FieldType {
  StaticKind kind;
  // List: the number of items that every value of the field holds; -1 for
  // any number.
  std::int64_t items = -1;
  // Record, or list of records: fields of that record (of each item) that
  // are always empty in this field's values.
  std::vector<std::string> always_empty;
  // One line for people: what the field holds and where it comes from.
  std::string description;
};

// A method of a record type. `params` are the kinds of its parameters (Int
// for a signed 64-bit integer, ...). `call` gets the receiver and exactly
// params.size() arguments already converted to those kinds, and returns the
// result or an error description (the engine adds the position prefix). The
// Values it gets are valid during the call only. `result` is the kind of
// what it returns when it succeeds.
struct Method {
  std::string name;
  std::vector<Kind> params;
  std::function<base::Result<Value>(const Value& self, std::span<const Value> args)> call;
  StaticKind result{};
  std::string description{};  // one line for people
};

// The static description of a named record type: its name, its public
// fields in order, and its methods; and, for the checks, the kind of each
// field (`field_types`, in the order of `fields`). A type whose fields are
// not described (field_types empty, or not one per field) leaves the checks
// to take any value for them.
struct RecordType {
  std::string name;
  std::vector<std::string> fields;
  std::vector<Method> methods;
  std::vector<FieldType> field_types{};

  // Index of the field named `wanted`, or -1.
  int field_index(std::string_view wanted) const;
  // The method named `wanted`, or nullptr.
  const Method* method(std::string_view wanted) const;
  // What is known of field `index`, or nullptr when the fields are not described.
  const FieldType* field_type(std::size_t index) const {
    return field_types.size() == fields.size() && index < field_types.size() ? &field_types[index]
                                                                             : nullptr;
  }
};

struct RecordData {
  const RecordType* type = nullptr;
  std::vector<Value> fields;  // one per type->fields entry, in order
};

// The items of a list value and the type name of its elements ("nodeData";
// empty when the items are of mixed kinds).
struct ListView {
  std::span<const Value> items;
  std::string_view elem_type;
};

namespace detail {
// What a Value's contents live in (value_access.h has the kinds). Counted by
// hand, not atomically; the last Value to let go deletes the block.
struct SharedBlock {
  enum class Type : std::uint8_t { Text, List, Record };
  explicit SharedBlock(Type t) : type(t) {}
  std::uint32_t refs = 1;
  Type type;
};
// Frees a block whose count reached zero.
void destroy_block(SharedBlock* block) noexcept;
struct ValueAccess;
}  // namespace detail

class Value {
 public:
  Value() noexcept = default;  // absent
  Value(const Value& other) noexcept {
    copy_contents(other);
    retain();
  }
  Value(Value&& other) noexcept {
    copy_contents(other);
    other.forget_contents();
  }
  Value& operator=(const Value& other) noexcept {
    if (this != &other) {
      other.retain();
      release();
      copy_contents(other);
    }
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      release();
      copy_contents(other);
      other.forget_contents();
    }
    return *this;
  }
  ~Value() { release(); }

  static Value boolean(bool b) { return Value(Kind::Bool, Scalar{.b = b}); }
  static Value integer(std::int64_t i) { return Value(Kind::Int, Scalar{.i = i}); }
  static Value byte(std::uint8_t b) { return Value(Kind::Byte, Scalar{.byte = b}); }
  static Value real(double d) { return Value(Kind::Float, Scalar{.d = d}); }
  static Value text(std::string_view s);
  static Value text(const std::shared_ptr<const std::string>& s);  // null: empty text
  static Value list(std::vector<Value> items, std::string elem_type = {});
  // A record of `type` with one value per declared field, in order. A wrong
  // number of values is the caller's fault, reported as
  // "record nodeData: 5 values for 6 fields".
  static base::Result<Value> record(const RecordType& type, std::vector<Value> fields);

  Kind kind() const { return kind_; }
  bool is_absent() const { return kind_ == Kind::Absent; }

  // Each accessor gives the neutral value (false, 0, empty) for a Value of
  // another kind.
  bool as_bool() const { return kind_ == Kind::Bool && scalar_.b; }
  std::int64_t as_int() const { return kind_ == Kind::Int ? scalar_.i : 0; }
  std::uint8_t as_byte() const { return kind_ == Kind::Byte ? scalar_.byte : 0; }
  double as_float() const { return kind_ == Kind::Float ? scalar_.d : 0.0; }
  std::string_view as_text() const {
    return kind_ == Kind::Text ? std::string_view(scalar_.text, size_) : std::string_view();
  }
  ListView as_list() const;
  const RecordData& as_record() const;

  // Type name for messages and %T: bool, int, uint8, float64, string,
  // []T (T the element type, or "interface {}" when mixed), the record
  // type's name, or <nil> for absent.
  std::string type_name() const;

  // Truth as if/with/not/and/or decide it: false, 0, 0.0, empty text,
  // empty list and absent are false; a record is true.
  bool truth() const {
    switch (kind_) {
      case Kind::Absent:
        return false;
      case Kind::Bool:
        return scalar_.b;
      case Kind::Int:
        return scalar_.i != 0;
      case Kind::Byte:
        return scalar_.byte != 0;
      case Kind::Float:
        return scalar_.d != 0;
      case Kind::Text:
      case Kind::List:
        return size_ != 0;
      case Kind::Record:
        return true;
    }
    return false;
  }

 private:
  friend struct detail::ValueAccess;

  union Scalar {
    bool b;
    std::int64_t i;
    std::uint8_t byte;
    double d;
    const char* text;    // first byte of a text
    const Value* items;  // first item of a list
  };
  Value(Kind kind, Scalar scalar) noexcept : kind_(kind), scalar_(scalar) {}

  // Takes every member of `other` as it is, without counting a reference.
  void copy_contents(const Value& other) noexcept {
    kind_ = other.kind_;
    flags_ = other.flags_;
    block_ = other.block_;
    scalar_ = other.scalar_;
    size_ = other.size_;
  }
  // Leaves an absent value that owns nothing (after its contents moved away).
  void forget_contents() noexcept {
    block_ = nullptr;
    kind_ = Kind::Absent;
    flags_ = 0;
  }
  void retain() const noexcept {
    if (block_ != nullptr) ++block_->refs;
  }
  void release() noexcept {
    if (block_ != nullptr && --block_->refs == 0) detail::destroy_block(block_);
    block_ = nullptr;
  }

  Kind kind_ = Kind::Absent;
  std::uint8_t flags_ = 0;                // engine-internal marks (see detail/value_access.h)
  detail::SharedBlock* block_ = nullptr;  // owner of the viewed contents; none: scalar or borrowed
  Scalar scalar_{.i = 0};
  std::size_t size_ = 0;  // bytes of a text, items of a list
};

}  // namespace tmpl
