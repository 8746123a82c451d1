// The diagnostics of a site data file: psapgen's decoder failures, each on
// the line it names with psapgen's text, and the model's refusal (a short
// address list, a name that would lead out of the client folder) on the
// line of the key it is about.
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "lsp/diagnostic.h"

namespace lsp {

// A failure covers the text of its line, without the indentation; one that
// names no line (or a key that is not in the file) covers the first line, one
// past the last line the last.
// Code: "site-data", as psapgen-check names these problems.
// Errors: out of memory.
base::Result<std::vector<Diagnostic>> site_diagnostics(std::string_view text);

// Where each line begins, as the decoder counts lines: breaks at "\r\n",
// "\r", "\n", U+0085, U+2028 and U+2029. Line N (1-based) begins at entry
// N - 1.
std::vector<std::size_t> yaml_line_starts(std::string_view text);

}  // namespace lsp
