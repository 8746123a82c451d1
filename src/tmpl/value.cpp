#include "tmpl/value.h"

#include <utility>

namespace tmpl {

int RecordType::field_index(std::string_view wanted) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i] == wanted) return static_cast<int>(i);
  }
  return -1;
}

const Method* RecordType::method(std::string_view wanted) const {
  for (const Method& m : methods) {
    if (m.name == wanted) return &m;
  }
  return nullptr;
}

Value Value::boolean(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.b_ = b;
  return v;
}

Value Value::integer(std::int64_t i) {
  Value v;
  v.kind_ = Kind::Int;
  v.i_ = i;
  return v;
}

Value Value::byte(std::uint8_t b) {
  Value v;
  v.kind_ = Kind::Byte;
  v.i_ = b;
  return v;
}

Value Value::real(double d) {
  Value v;
  v.kind_ = Kind::Float;
  v.d_ = d;
  return v;
}

Value Value::text(std::string s) {
  return text(std::make_shared<const std::string>(std::move(s)));
}

Value Value::text(std::shared_ptr<const std::string> s) {
  Value v;
  v.kind_ = Kind::Text;
  v.text_ = s ? std::move(s) : std::make_shared<const std::string>();
  return v;
}

Value Value::list(std::vector<Value> items, std::string elem_type) {
  return list(std::make_shared<const ListData>(ListData{std::move(elem_type), std::move(items)}));
}

Value Value::list(std::shared_ptr<const ListData> data) {
  Value v;
  v.kind_ = Kind::List;
  v.list_ = data ? std::move(data) : std::make_shared<const ListData>();
  return v;
}

Value Value::record(const RecordType& type, std::vector<Value> fields) {
  // One value per declared field, whatever the caller passed.
  fields.resize(type.fields.size());
  Value v;
  v.kind_ = Kind::Record;
  v.record_ = std::make_shared<const RecordData>(RecordData{&type, std::move(fields)});
  return v;
}

const std::string& Value::as_text() const {
  static const std::string kEmpty;
  return text_ ? *text_ : kEmpty;
}

const ListData& Value::as_list() const {
  static const ListData kEmpty;
  return list_ ? *list_ : kEmpty;
}

const RecordData& Value::as_record() const {
  static const RecordType kNoType;
  static const RecordData kEmpty{&kNoType, {}};
  return record_ ? *record_ : kEmpty;
}

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Absent:
      return "nil";
    case Kind::Bool:
      return "bool";
    case Kind::Int:
      return "int";
    case Kind::Byte:
      return "uint8";
    case Kind::Float:
      return "float64";
    case Kind::Text:
      return "string";
    case Kind::List:
      return "list";
    case Kind::Record:
      return "record";
  }
  return "value";
}

std::string Value::type_name() const {
  switch (kind_) {
    case Kind::Absent:
      return "<nil>";
    case Kind::List: {
      const std::string& elem = as_list().elem_type;
      return "[]" + (elem.empty() ? std::string("interface {}") : elem);
    }
    case Kind::Record:
      return as_record().type->name;
    default:
      return std::string(kind_name(kind_));
  }
}

bool Value::truth() const {
  switch (kind_) {
    case Kind::Absent:
      return false;
    case Kind::Bool:
      return b_;
    case Kind::Int:
    case Kind::Byte:
      return i_ != 0;
    case Kind::Float:
      return d_ != 0;
    case Kind::Text:
      return !as_text().empty();
    case Kind::List:
      return !as_list().items.empty();
    case Kind::Record:
      return true;
  }
  return false;
}

}  // namespace tmpl
