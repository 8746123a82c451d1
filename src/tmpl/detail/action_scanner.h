// Most actions of a configuration template print one value alone: the dot,
// a field chain or a variable ({{.}}, {{.SbcCurrent.Hostname}}, {{$x}},
// {{$n.Ip4}}). The scanner reads such an action in one pass over its text,
// up to its closing delimiter, without moving the lexer, and gives its
// operand as the parser would have read it token by token. Any other action
// it leaves, and the parser reads that one token by token.
#pragma once

#include <cstddef>
#include <string_view>

#include "tmpl/detail/operand.h"

namespace tmpl::detail {

struct ScannedAction {
  Operand term;          // a Dot, Field or Variable (whether it is declared is not checked)
  std::size_t end = 0;   // just past the closing delimiter
  bool trimmed = false;  // the delimiter was " -}}"
};

// Scans the action whose first token would start at byte `pos` of `text`
// (just after its opening delimiter and trim marker). True, with `action`
// filled, when it is one lone term.
bool scan_lone_term(std::string_view text, std::size_t pos, ScannedAction& action);

}  // namespace tmpl::detail
