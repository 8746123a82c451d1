// The diagnostics of a template: the findings of psapgen's static checks
// against the render model, with the same texts and places as psapgen-check
// prints.
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "lsp/diagnostic.h"

namespace lsp {

// Checks template `text`, named `name` as psapgen names a template file (the
// last element of its path). A finding's place is its line and 1-based byte
// column, lines counted at "\n" as psapgen counts them; it covers the
// finding's length, or to the end of its line when the length is unknown;
// so do its notes, but a note at the finding's own place covers what it does.
// Errors: out of memory.
base::Result<std::vector<Diagnostic>> template_diagnostics(std::string_view name,
                                                           std::string_view text);

}  // namespace lsp
