// The values of literals as written in a template: numbers, character
// constants, quoted and raw texts. Errors carry a description only; the
// parser adds the template name and line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "tmpl/value.h"

namespace tmpl::detail {

// An untyped number constant.
struct NumberLiteral {
  enum class Form { Integer, Float, Character };
  Form form = Form::Integer;   // how it was written
  bool whole = false;          // the value is a whole number within int64
  std::int64_t int_value = 0;  // valid when `whole`
  double float_value = 0;
};

// Whether a number constant converts to a method parameter of kind `param`:
// any number to a Float, a whole one (1.0 and 'a' are) to an Int, a whole one
// from 0 to 255 to a Byte; to no other kind.
bool number_fits(Kind param, bool whole, std::int64_t int_value);

// Integers: decimal, 0x hexadecimal, 0o or leading-zero octal, 0b binary,
// with an optional sign and underscores between digits. Floats: decimal
// (1.5, 1e3, .5) or hexadecimal with a p exponent (0x1.8p3).
base::Result<NumberLiteral> read_number(std::string_view text);

// A character constant with its quotes: 'a', '\n', '\x41', '\u00e9', 'é'.
base::Result<NumberLiteral> read_char_constant(std::string_view text);

// A double-quoted text with its quotes, escapes resolved.
base::Result<std::string> read_quoted(std::string_view text);

// A back-quoted text with its quotes: the bytes between them, carriage
// returns dropped.
std::string read_raw(std::string_view text);

}  // namespace tmpl::detail
