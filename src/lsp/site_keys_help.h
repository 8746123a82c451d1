// What the server tells of the keys that psapgen reads in a site data file:
// completion of the keys of the mapping at the place, and hover on a key.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/features.h"
#include "sitedata/site_keys.h"

namespace lsp {

// In a key of a site data file (on an empty line too): the keys that psapgen
// reads in that mapping (the top level, sbc:labels, an address pair of
// sbc:network or srx:network), but those it already holds, which would be
// repeated keys.
std::vector<CompletionEntry> site_completions(std::string_view text, std::size_t offset);

// On a key that psapgen reads: where it is read and what its value is.
std::optional<HoverText> site_hover(std::string_view text, std::size_t offset);

// What a key becomes in the render model, in Markdown: the fields whose line
// in the model's exposure table names it, each with its kind and that line;
// for sbc:labels, the labels the model takes from it; for a key that no
// field comes from, that templates cannot read it.
std::string model_use(const sitedata::SiteKey& key);

}  // namespace lsp
