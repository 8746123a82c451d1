// Integer and float operands under a printf directive.
#pragma once

#include <cstdint>

#include "tmpl/detail/format.h"
#include "tmpl/detail/text_builder.h"

namespace tmpl::detail {

// An integer operand: a signed one (`bits` holds its two's complement) or
// an unsigned one.
struct IntegerOperand {
  std::uint64_t bits;
  bool is_signed;

  static IntegerOperand of_signed(std::int64_t i) {
    return IntegerOperand{static_cast<std::uint64_t>(i), true};
  }
};

// Integer verbs (v d b o O x X c q U). False when `verb` does not apply.
bool format_integer(TextBuilder& out, IntegerOperand n, char32_t verb, const Directive& d);

// Float verbs (v b e E f F g G x X). False when `verb` does not apply.
bool format_float(TextBuilder& out, double v, char32_t verb, const Directive& d);

}  // namespace tmpl::detail
