// Scans of JSON text that need no parse: how deeply it nests, before it is
// parsed, and the id of a request whose body is too large to be parsed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lsp {

// The deepest nesting of arrays and objects that a message may have. No
// message of the protocol comes near it; a deeper one is refused before it
// is parsed, since the values a parse builds are copied and written out
// by recursion.
inline constexpr std::size_t kMaxJsonNesting = 64;

// The deepest nesting of arrays and objects in `text`, counted up to
// kMaxJsonNesting + 1 at most. Brackets inside strings do not count.
std::size_t nesting_depth(std::string_view text);

// The value of the "id" member of the object that `head` begins, as its
// JSON text (7, "a-1"), when `head` holds it whole and it is a number or a
// string; empty otherwise.
std::string find_id(std::string_view head);

}  // namespace lsp
