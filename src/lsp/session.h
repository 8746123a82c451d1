// One session: the server fed from a byte stream, answering on another,
// until exit arrives or the input ends.
#pragma once

#include <string>

#include "lsp/template_features.h"

namespace lsp {

// The bytes asked of the input at a time.
inline constexpr std::size_t kReadBytes = std::size_t{64} << 10;

// Serves the client on `in_fd` and `out_fd`. Returns the exit status: 0
// after shutdown and exit, 1 after exit (or the end of the input) without
// shutdown, and 1 when the output cannot be written (the client is gone).
int serve(int in_fd, int out_fd, TemplateFeatures& templates, const std::string& version);

}  // namespace lsp
