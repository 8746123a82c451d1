// The descriptions of rendering failures. The evaluator fails with them and
// the checker predicts them, both from here, so that a finding of the check
// and the failure of a real rendering always read the same. Types are given
// by name, as a value's type_name() or the checker's name of a kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tmpl/value.h"

namespace tmpl::detail::failure_text {

// ---- fields, methods and their arguments ----

// "can't evaluate field NAME in type TYPE"
std::string no_field(std::string_view name, std::string_view type);

// A field NAME given arguments: "NAME is not a method but has arguments"
std::string not_a_method(std::string_view name);

// "wrong number of args for NAME: want [at least ]WANT got GIVEN"
std::string arg_count(std::string_view name, std::size_t want, std::size_t given,
                      bool at_least = false);

// A constant, `found` as written, that cannot stand for a parameter of
// `kind`: "expected integer; found "x"".
std::string wrong_constant(Kind kind, std::string_view found);

// nil given for a parameter of `kind`: "cannot assign nil to int".
std::string nil_for(Kind kind);

// An absent value given for a parameter of `kind`.
std::string absent_for(Kind kind);

// A value of type `type` given for a parameter of `kind`.
std::string wrong_type_for(Kind kind, std::string_view type);

// ---- actions ----

inline constexpr std::string_view kNilCommand = "nil is not a command";

// `written` is the variable as the template writes it.
std::string undefined_variable(std::string_view written);

// `shown` is the value as a failure shows it.
std::string range_over(std::string_view shown);

// The template's name, quoted.
std::string no_template(std::string_view name);

// ---- built-in functions ----

// "error calling FUNCTION: DESCRIPTION"
std::string call_failure(std::string_view function, std::string_view description);

inline constexpr std::string_view kLenOfNil = "len of nil pointer";
std::string len_of_type(std::string_view type);

inline constexpr std::string_view kIndexWithNil = "cannot index slice/array with nil";
std::string index_with_type(std::string_view type);
std::string index_out_of_range(std::int64_t index);
inline constexpr std::string_view kIndexOfNil = "index of untyped nil";
std::string index_item_of_type(std::string_view type);

inline constexpr std::string_view kSliceOfNil = "slice of untyped nil";
inline constexpr std::string_view kThreeIndexText = "cannot 3-index slice a string";
std::string slice_item_of_type(std::string_view type);
std::string invalid_slice_index(std::int64_t low, std::int64_t high);

inline constexpr std::string_view kIncompatibleComparison = "incompatible types for comparison";
inline constexpr std::string_view kInvalidComparison = "invalid type for comparison";
std::string non_comparable(std::string_view type);

}  // namespace tmpl::detail::failure_text
