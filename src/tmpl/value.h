// The values a template works with. Callers (the render model) build Values;
// the engine reads them by field name and prints them. Lists, records and
// texts share their immutable contents, so copying a Value is cheap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tmpl {

enum class Kind { Absent, Bool, Int, Byte, Float, Text, List, Record };

// The name of a kind in messages: nil, bool, int, uint8, float64, string,
// list, record. Value::type_name() is more precise for lists and records.
std::string_view kind_name(Kind kind);

class Value;
struct RecordType;

// A method of a record type. `params` are the kinds of its parameters (Int
// for a signed 64-bit integer, ...). `call` gets the receiver and exactly
// params.size() arguments already converted to those kinds, and returns the
// result or an error description (the engine adds the position prefix).
struct Method {
  std::string name;
  std::vector<Kind> params;
  std::function<base::Result<Value>(const Value& self, std::span<const Value> args)> call;
};

// The static description of a named record type: its name, its public
// fields in order, and its methods.
struct RecordType {
  std::string name;
  std::vector<std::string> fields;
  std::vector<Method> methods;

  // Index of the field named `name`, or -1.
  int field_index(std::string_view name) const;
  // The method named `name`, or nullptr.
  const Method* method(std::string_view name) const;
};

struct ListData {
  std::string elem_type;  // element type name for %T and messages; empty: mixed
  std::vector<Value> items;
};

struct RecordData {
  const RecordType* type = nullptr;
  std::vector<Value> fields;  // one per type->fields entry, in order
};

class Value {
 public:
  Value() = default;  // absent
  static Value boolean(bool b);
  static Value integer(std::int64_t i);
  static Value byte(std::uint8_t b);
  static Value real(double d);
  static Value text(std::string s);
  static Value text(std::shared_ptr<const std::string> s);
  static Value list(std::vector<Value> items, std::string elem_type = {});
  static Value list(std::shared_ptr<const ListData> data);
  static Value record(const RecordType& type, std::vector<Value> fields);

  Kind kind() const { return kind_; }
  bool is_absent() const { return kind_ == Kind::Absent; }

  bool as_bool() const { return b_; }
  std::int64_t as_int() const { return i_; }
  std::uint8_t as_byte() const { return static_cast<std::uint8_t>(i_); }
  double as_float() const { return d_; }
  const std::string& as_text() const;
  const ListData& as_list() const;
  const RecordData& as_record() const;
  const std::shared_ptr<const ListData>& list_ptr() const { return list_; }

  // Type name for messages and %T: bool, int, uint8, float64, string,
  // []T (T the element type, or "interface {}" when mixed), the record
  // type's name, or <nil> for absent.
  std::string type_name() const;

  // Truth as if/with/not/and/or decide it: false, 0, 0.0, empty text,
  // empty list and absent are false; a record is true.
  bool truth() const;

 private:
  Kind kind_ = Kind::Absent;
  bool b_ = false;
  std::int64_t i_ = 0;
  double d_ = 0;
  std::shared_ptr<const std::string> text_;
  std::shared_ptr<const ListData> list_;
  std::shared_ptr<const RecordData> record_;
};

}  // namespace tmpl
