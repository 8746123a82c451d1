// Strict base64 decoding for !!binary scalars.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sitedata {

// Decodes standard base64 (A-Z a-z 0-9 + /). Line feeds and carriage
// returns are skipped; any other character outside the alphabet, a length
// that is not a multiple of four, or padding anywhere but at the end of the
// last group gives nullopt. Padding is required.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace sitedata
