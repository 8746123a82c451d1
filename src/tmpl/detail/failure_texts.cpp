#include "tmpl/detail/failure_texts.h"

#include "tmpl/detail/escape.h"

namespace tmpl::detail::failure_text {
namespace {

std::string joined(std::string_view head, std::string_view tail) {
  std::string text;
  text.reserve(head.size() + tail.size());
  text.append(head);
  text.append(tail);
  return text;
}

// What a constant must be to stand for a parameter of `kind`.
std::string_view constant_kind_name(Kind kind) {
  switch (kind) {
    case Kind::Int:
    case Kind::Byte:
      return "integer";
    case Kind::Float:
      return "float";
    default:
      return kind_name(kind);
  }
}

}  // namespace

std::string no_field(std::string_view name, std::string_view type) {
  return joined(joined("can't evaluate field ", name), joined(" in type ", type));
}

std::string not_a_method(std::string_view name) {
  return joined(name, " is not a method but has arguments");
}

std::string arg_count(std::string_view name, std::size_t want, std::size_t given, bool at_least) {
  return joined("wrong number of args for ", name) + ": want " + (at_least ? "at least " : "") +
         std::to_string(want) + " got " + std::to_string(given);
}

std::string wrong_constant(Kind kind, std::string_view found) {
  return joined(joined("expected ", constant_kind_name(kind)), joined("; found ", found));
}

std::string nil_for(Kind kind) {
  return joined("cannot assign nil to ", kind_name(kind));
}

std::string absent_for(Kind kind) {
  return joined("invalid value; expected ", kind_name(kind));
}

std::string wrong_type_for(Kind kind, std::string_view type) {
  return joined(joined("wrong type for value; expected ", kind_name(kind)), joined("; got ", type));
}

std::string undefined_variable(std::string_view written) {
  return joined("undefined variable: ", written);
}

std::string range_over(std::string_view shown) {
  return joined("range can't iterate over ", shown);
}

std::string no_template(std::string_view name) {
  std::string text = "no such template ";
  append_quoted(text, name);
  return text;
}

std::string call_failure(std::string_view function, std::string_view description) {
  return joined(joined("error calling ", function), joined(": ", description));
}

std::string len_of_type(std::string_view type) {
  return joined("len of type ", type);
}

std::string index_with_type(std::string_view type) {
  return joined("cannot index slice/array with type ", type);
}

std::string index_out_of_range(std::int64_t index) {
  return "index out of range: " + std::to_string(index);
}

std::string index_item_of_type(std::string_view type) {
  return joined("can't index item of type ", type);
}

std::string slice_item_of_type(std::string_view type) {
  return joined("can't slice item of type ", type);
}

std::string invalid_slice_index(std::int64_t low, std::int64_t high) {
  return "invalid slice index: " + std::to_string(low) + " > " + std::to_string(high);
}

std::string non_comparable(std::string_view type) {
  return joined("non-comparable type ", type);
}

}  // namespace tmpl::detail::failure_text
