#include "sitedata/repeated_keys.h"

#include <unordered_map>

namespace sitedata {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// For each key, the position of the next key with the same text.
std::vector<std::size_t> next_occurrences(std::span<const KeyOccurrence> keys) {
  std::vector<std::size_t> next(keys.size(), kNone);
  // Small mappings (address pairs, labels) are cheaper to compare directly.
  constexpr std::size_t kSmall = 16;
  if (keys.size() <= kSmall) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      for (std::size_t j = i + 1; j < keys.size(); ++j) {
        if (keys[i].text == keys[j].text) {
          next[i] = j;
          break;
        }
      }
    }
    return next;
  }
  std::unordered_map<std::string_view, std::size_t> last_seen;
  last_seen.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto [slot, inserted] = last_seen.try_emplace(keys[i].text, i);
    if (!inserted) {
      next[slot->second] = i;
      slot->second = i;
    }
  }
  return next;
}

}  // namespace

std::vector<Repetition> find_repetitions(std::span<const KeyOccurrence> keys, std::size_t limit) {
  std::vector<Repetition> found;
  std::vector<std::size_t> next = next_occurrences(keys);
  for (std::size_t earlier = 0; earlier < keys.size(); ++earlier) {
    for (std::size_t later = next[earlier]; later != kNone; later = next[later]) {
      if (found.size() >= limit) return found;
      found.push_back({later, earlier});
    }
  }
  return found;
}

}  // namespace sitedata
