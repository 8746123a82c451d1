// printf: reads the directives of a format, %[flags][width][.precision]verb
// with '*' for a width or precision taken from the operands and [n] to pick
// an operand, and formats the operands under them (format.h).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tmpl/detail/text_builder.h"
#include "tmpl/value.h"

namespace tmpl::detail {

// Widths and precisions above this are refused ("%!(BADWIDTH)",
// "%!(BADPREC)"), so that no directive can ask for gigabytes of padding.
inline constexpr int kMaxWidth = 1'000'000;

// Formats `args` under the directives of `format`, in time linear in the
// format and the output. Faults are reported in the output itself:
// "%!d(string=abc)" for a verb that does not fit its operand, "%!d(MISSING)"
// for a missing operand, "%!(EXTRA int=1)" for operands left over,
// "%!(NOVERB)", "%!(BADWIDTH)", "%!(BADPREC)" and "%!d(BADINDEX)".
void format_printf(TextBuilder& out, std::string_view format, std::span<const Value> args);

// The same into a std::string, without bounds.
void format_printf(std::string& out, std::string_view format, std::span<const Value> args);

}  // namespace tmpl::detail
