// Completion and hover of the template language's own words, which need no
// knowledge of the data: keywords at the start of an action, built-in
// functions at a command, and the explanation of either.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "lsp/action_context.h"
#include "lsp/features.h"

namespace lsp {

// At the start of an action: the keywords and the built-in functions; after
// a leading else: if and with; at another command: the built-in functions.
// Nothing elsewhere, nor for a word that begins with "." or "$".
std::vector<CompletionEntry> word_completions(std::string_view text, const ActionContext& at);

// The form and meaning of the keyword, constant or built-in function at the
// place, when it stands in an action's code.
std::optional<HoverText> word_hover(std::string_view text, const ActionContext& at);

}  // namespace lsp
