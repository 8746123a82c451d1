// A reading of a site data file line by line, as it is being typed: which
// mapping a key at some column of a line belongs to. It follows indentation,
// the dashes of list items and the keys that open a block, and nothing else
// of YAML (no flow collections, aliases or multi-line values): it needs no
// valid file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/position.h"
#include "sitedata/site_keys.h"

namespace lsp {

inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// One line as the outline reads it; columns count bytes from 0.
struct OutlineLine {
  bool content = false;               // false: blank, or a comment alone
  std::size_t first = 0;              // the first byte that is not a blank
  std::size_t last_dash = kNoColumn;  // the last "- " before the key or the line's end
  std::size_t key = kNoColumn;        // where the key begins (its quote, when quoted)
  std::size_t key_end = kNoColumn;    // past the key (and its closing quote)
  std::string_view key_text;          // the key, without quotes
  bool opens_block = false;           // nothing but an anchor, a tag or a comment after the colon
};

OutlineLine read_outline_line(std::string_view line);

// A line being typed up to the place: where a key typed there begins, when
// the place is in a key (after the indentation and dashes, before any colon).
std::optional<OutlineLine> read_key_being_typed(std::string_view before_place);

// The mapping that a key at `here.key` of line `line` belongs to: its level,
// when psapgen reads it, and the keys it holds on other lines.
struct KeyPlace {
  sitedata::KeyLevel level = sitedata::KeyLevel::TopLevel;
  std::vector<std::string> others;
};
std::optional<KeyPlace> key_place(std::string_view text, const LineIndex& lines, std::size_t line,
                                  const OutlineLine& here);

}  // namespace lsp
