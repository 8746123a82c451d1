// Completion in a template from the static checks' analysis of it: after
// the "." of a chain, the fields and methods of the kind there; where a
// variable may stand, the variables in scope; inside {{template " and
// {{block ", the names of the file's sub-templates.
//
// The text being typed rarely loads ("{{.SbcCurrent." at the end of a
// file, before later text, or inside an unclosed range), and the analysis
// only knows what it read up to the failure. So the text analysed is the
// document with the action at the place closed there: the part of the word
// typed so far becomes "." (with a ")" for each parenthesis left open) and
// "}}" follows; in a quoted name the quote and "}}" are put at the place
// (" ." too for a block). The text after the place stays as it was, so
// the rest of the file is read as well (the sub-templates it defines, the
// calls that give a definition its dot). The chain typed so far is then
// followed from the dot or the variable it starts with, by the kinds of
// the record types' fields.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "lsp/features.h"

namespace lsp {

// At `offset` of template `text` (named `name` as psapgen names it). Empty
// where nothing is known: outside actions, after a parenthesised value, at a
// chain whose kinds cannot be followed.
std::vector<CompletionEntry> template_completions(std::string_view name, std::string_view text,
                                                  std::size_t offset);

}  // namespace lsp
