// Finding keys that occur more than once in one mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace sitedata {

struct KeyOccurrence {
  std::string_view text;  // the key's text after quotes are removed
  std::uint32_t line;
};

// A key at position `later` that repeats the key at position `earlier`.
struct Repetition {
  std::size_t later;
  std::size_t earlier;
};

// Every pair of equal keys, ordered by the earlier occurrence and, for one
// earlier occurrence, by the later ones: keys A, B, B, A give (3, 0) then
// (2, 1). Three equal keys give three pairs. Stops after `limit` pairs.
// Linear in the number of keys plus the pairs found.
std::vector<Repetition> find_repetitions(std::span<const KeyOccurrence> keys, std::size_t limit);

}  // namespace sitedata
