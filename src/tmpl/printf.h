// The pieces of one printf directive and the formatting of one operand under
// it. format_printf parses directives; print, println and action printing use
// format_operand with an empty Directive and the verb 'v'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tmpl/value.h"

namespace tmpl {

// Widths and precisions above this are refused ("%!(BADWIDTH)",
// "%!(BADPREC)"), so that no directive can ask for gigabytes of padding.
inline constexpr int kMaxWidth = 1'000'000;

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

// Appends `v` formatted by `verb` under `d`, or "%!verb(type=value)" when
// the verb does not apply to the value.
void format_operand(std::string& out, const Value& v, char32_t verb, const Directive& d);

// Pads what was appended to `out` since `start` to the directive's width,
// counted in runes: spaces, or zeros when `zero_fill` and the '0' flag ask
// for them, on the left, or spaces on the right with '-'.
void pad_from(std::string& out, std::size_t start, const Directive& d, bool zero_fill);

// Integer verbs (v d b o O x X c q U) for a signed integer (`bits` holds its
// two's complement) or an unsigned one. False when `verb` does not apply.
bool format_integer(std::string& out, std::uint64_t bits, bool is_signed, char32_t verb,
                    const Directive& d);

// Float verbs (v b e E f F g G x X). False when `verb` does not apply.
bool format_float(std::string& out, double v, char32_t verb, const Directive& d);

}  // namespace tmpl
