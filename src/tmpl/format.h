// Printing values as text: how an action prints its result, and the print,
// println and printf built-ins. Everything appends to `out`.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tmpl/value.h"

namespace tmpl {

// Appends `v` the way an action prints its result: text raw, integers in
// decimal, bytes as numbers, booleans true/false, floats with the fewest
// digits that read back exactly in %g layout (1e+06, 1e-05, 0.5, 100000,
// 3.14), a record as "{f1 f2 ...}", a list as "[e1 e2 ...]" (nested values
// the same way), and an absent value as "<no value>".
void print_value(std::string& out, const Value& v);

// Each operand as %v; a blank between two operands when neither is a text.
// An absent operand prints "<nil>".
void format_print(std::string& out, std::span<const Value> args);

// Each operand as %v, blanks between all operands, then a newline.
void format_println(std::string& out, std::span<const Value> args);

// Formats `args` under the directives of `format`. Faults are reported in
// the output itself: "%!d(string=abc)" for a verb that does not fit its
// operand, "%!d(MISSING)" for a missing operand, "%!(EXTRA int=1)" for
// operands left over, "%!(NOVERB)", "%!(BADWIDTH)", "%!(BADPREC)" and
// "%!d(BADINDEX)".
void format_printf(std::string& out, std::string_view format, std::span<const Value> args);

}  // namespace tmpl
