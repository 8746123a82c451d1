// One operand of a command, as the parser reads it and its backends take it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tmpl/detail/builtins.h"
#include "tmpl/detail/literal.h"
#include "tmpl/detail/token.h"

namespace tmpl::detail {

// One operand of a command, other than a parenthesised pipeline, with the
// field names written right after it.
struct Operand {
  enum class Type : std::uint8_t { Dot, Nil, Bool, Number, String, Variable, Field, Identifier };
  Type type = Type::Dot;
  Token token;             // the term as written (a Field: its first name)
  std::string_view steps;  // ".A.B" written right after the term; a Field's own names included
  std::size_t step_count = 0;
  Builtin fn = Builtin::And;  // Identifier
  NumberLiteral number;       // Number, and character constants
  std::string_view text;      // String: its value (valid until the next operand)
  bool bool_value = false;    // Bool
};

}  // namespace tmpl::detail
