// What initialize settles: the position encoding, from the encodings the
// client offers, and what the server offers in return.
#pragma once

#include <string>
#include <string_view>

#include "lsp/json_rpc.h"
#include "lsp/position.h"

namespace lsp {

// UTF-8 when the client lists "utf-8" in capabilities.general.positionEncodings,
// else UTF-16, which every client understands.
Encoding negotiate_encoding(const Json& client_capabilities);

// The result of initialize: the server's capabilities, name and version.
Json initialize_result(Encoding encoding, std::string_view version);

// The workspace's root folder from initialize's params: the first
// workspace folder, else rootUri, else rootPath; empty when none is a file.
std::string workspace_root(const Json& initialize_params);

}  // namespace lsp
