// Printing values as text: how an action prints its result, the print and
// println built-ins, and one operand under a printf directive (the directives
// themselves are read by printf.h). Everything appends to `out`.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "tmpl/detail/text_builder.h"
#include "tmpl/value.h"

namespace tmpl::detail {

// Flags, width and precision of a directive. For %v, '+' and '#' move to
// plus_v (field names in records) and sharp_v (source-literal syntax).
struct Directive {
  bool plus = false;
  bool minus = false;
  bool sharp = false;
  bool space = false;
  bool zero = false;
  bool plus_v = false;
  bool sharp_v = false;
  bool wid_present = false;
  bool prec_present = false;
  int wid = 0;
  int prec = 0;
};

// Appends `v` the way an action prints its result: text raw, integers in
// decimal, bytes as numbers, booleans true/false, floats with the fewest
// digits that read back exactly in %g layout (1e+06, 1e-05, 0.5, 100000,
// 3.14), a record as "{f1 f2 ...}", a list as "[e1 e2 ...]" (nested values
// the same way), and an absent value as "<no value>".
void print_value(TextBuilder& out, const Value& v);

// Each operand as %v; a blank between two operands when neither is a text.
// An absent operand prints "<nil>".
void format_print(TextBuilder& out, std::span<const Value> args);

// Each operand as %v, blanks between all operands, then a newline.
void format_println(TextBuilder& out, std::span<const Value> args);

// Appends `v` formatted by `verb` under `d`, or "%!verb(type=value)" when
// the verb does not apply to the value.
void format_operand(TextBuilder& out, const Value& v, char32_t verb, const Directive& d);

// The same under a directive without flags, width or precision ("%s"):
// a text under %s or %v and an integer under %d or %v are written here
// straight away, everything else by format_operand().
void format_plain(TextBuilder& out, const Value& v, char32_t verb);

// Pads what was appended to `out` since `start` to the directive's width,
// counted in runes: spaces, or zeros when `zero_fill` and the '0' flag ask
// for them, on the left, or spaces on the right with '-'.
void pad_from(TextBuilder& out, std::size_t start, const Directive& d, bool zero_fill);

// Values shown in messages are cut after this many bytes.
inline constexpr std::size_t kMaxShownValueBytes = 4096;

// Appends `v` as print_value() prints it, for a message: cut after
// kMaxShownValueBytes bytes, and then followed by "...".
void show_value(std::string& out, const Value& v);
// Appends `text` for a message, cut the same way.
void show_text(std::string& out, std::string_view text);

// The same into a std::string, without bounds.
void print_value(std::string& out, const Value& v);
void format_print(std::string& out, std::span<const Value> args);
void format_println(std::string& out, std::span<const Value> args);

}  // namespace tmpl::detail
