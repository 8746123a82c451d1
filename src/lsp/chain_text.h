// A field chain as it is written in a template: what it starts from (the
// dot or a variable) and the names after it, read from the text alone, so
// that a chain being typed (".SbcCurrent.", "$n.") is read too.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace lsp {

struct ChainText {
  std::string_view base;                // "" for the dot, else the variable ("$", "$n")
  std::vector<std::string_view> names;  // the names after it, each without its dot
};

// ".SbcCurrent.Ho" gives the dot and {SbcCurrent, Ho}; "$n." gives $n and
// {""}; "$n" gives $n and no names; "." gives the dot and {""}. Nothing for a
// word that starts with neither "." nor "$" (a function's name, a keyword).
std::optional<ChainText> read_chain(std::string_view word);

}  // namespace lsp
