// The bound on %TAG directives.
//
// The event parser compares each %TAG directive of a document with every
// directive before it, and looks each tag handle up among them all, so a
// file made of directives would take time that grows with the square of its
// size. Their number is checked before the document is parsed.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/result.h"

namespace sitedata {

// The first document may start with at most this many %TAG directives.
inline constexpr std::size_t kMaxTagDirectives = 64;

// Fails with "yaml: line N: more than 64 %TAG directives" when the first
// document of `bytes` starts with more than kMaxTagDirectives of them. Reads
// only as far as the directives go; syntax failures are left to the parser.
base::Status check_tag_directives(std::string_view bytes);

}  // namespace sitedata
