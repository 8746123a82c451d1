#include "sitedata/repeated_keys.h"

#include <unordered_map>

namespace sitedata {
namespace {

constexpr std::size_t kNoNext = static_cast<std::size_t>(-1);

// For each key, the position of the next key with the same text.
std::vector<std::size_t> next_occurrences(std::span<const KeyOccurrence> keys) {
  std::vector<std::size_t> next(keys.size(), kNoNext);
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

RepeatedKeys::RepeatedKeys(std::span<const KeyOccurrence> keys) : next_(next_occurrences(keys)) {
  static_assert(kNone == kNoNext);
  for (std::size_t next : next_) any_ = any_ || next != kNone;
}

std::uint64_t RepeatedKeys::count_from(std::size_t earlier, std::size_t later) const {
  // Walking backwards, `after[i]` is the number of equal keys after key i,
  // so the pairs whose earlier occurrence is i.
  std::vector<std::uint64_t> after(next_.size(), 0);
  std::uint64_t total = 0;
  for (std::size_t i = next_.size(); i-- > earlier + 1;) {
    if (next_[i] != kNone) after[i] = 1 + after[next_[i]];
    total += after[i];
  }
  // The pair (later, earlier) itself and one for each equal key after later.
  return total + 1 + after[later];
}

}  // namespace sitedata
