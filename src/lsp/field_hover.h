// Hover on a field or method of a template's chain, from the static checks'
// analysis: the kind it gives and what it holds (the line of the model's
// exposure table, which names the site data key it comes from), and the
// values it takes with the site data file for values.
//
// The values are exact. A chain that starts from the template's data (the
// dot or $ where they are the psapData record: in the main template and in
// a definition called only with it) is followed in each SBC node's
// rendering, SbcCurrent set to that node as psapgen sets it. A chain that
// starts from another record (the dot inside range .SbcData, a $n of a
// range, a definition called with a node) takes the values of whichever
// record it is read from: the hover lists them for each item of the lists
// of that record type (SbcData and SrxData, which are the same in both
// renderings). Anything else (a definition called with values of several
// kinds, a parenthesised pipeline) is said to depend on its value.
#pragma once

#include <cstddef>
#include <optional>

#include "lsp/features.h"
#include "lsp/template_features.h"

namespace lsp {

// Values longer than this are cut in a hover (at a character's start).
inline constexpr std::size_t kMaxShownValueBytes = 200;

std::optional<HoverText> field_hover(const TemplateContext& at);

}  // namespace lsp
