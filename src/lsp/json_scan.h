// Scans of JSON text that need no parse: its shape, before it is parsed, and
// the id of a request whose body is not parsed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lsp {

// The deepest nesting of arrays and objects that a message may have, and
// the most values it may hold. No message of the protocol comes near
// either; a message past one is refused before it is parsed. The values a
// parse builds are copied and written out by recursion, and each takes far
// more memory than its text (an 8 MiB array of empty objects would take
// some 200 MiB), and freeing them takes memory in proportion to their count.
inline constexpr std::size_t kMaxJsonNesting = 64;
inline constexpr std::size_t kMaxJsonValues = 100'000;

struct JsonShape {
  std::size_t depth = 0;   // the deepest nesting of arrays and objects
  std::size_t values = 0;  // at least the number of values, members' names aside
};

// The shape of `text`, which need not be valid JSON; brackets and commas
// inside strings do not count. The scan stops once either bound is passed.
JsonShape shape_of(std::string_view text);

// The value of the "id" member of the object that `head` begins, as its
// JSON text (7, "a-1"), when `head` holds it whole and it is a number or a
// string; empty otherwise.
std::string find_id(std::string_view head);

// How far into a message whose body is not parsed its id is looked for.
inline constexpr std::size_t kIdSearchBytes = 1024;

}  // namespace lsp
