// Reading the params of incoming messages without trusting them: every
// reader gives nothing for a member that is missing or of another type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lsp/json_rpc.h"
#include "lsp/position.h"

namespace lsp {

// The member `name` of `object`, or nullptr.
const Json* member(const Json& object, std::string_view name);
std::optional<std::string> string_member(const Json& object, std::string_view name);
std::optional<std::int64_t> integer_member(const Json& object, std::string_view name);

// params.textDocument.uri.
std::optional<std::string> document_uri(const Json& params);
// A Position object: non-negative integer line and character; values past
// what a position can hold are taken as the largest one (a place past the
// text, which is clamped).
std::optional<Position> position_of(const Json& position);

}  // namespace lsp
