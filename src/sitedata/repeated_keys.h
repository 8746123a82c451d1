// Finding keys that occur more than once in one mapping.
//
// Each later occurrence of a key is reported once for every earlier
// occurrence of it, so n equal keys give n(n-1)/2 reports. They are listed
// one by one only as far as the caller wants; the rest are counted in linear
// time, never enumerated.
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

class RepeatedKeys {
 public:
  // Linear in the number of keys and their bytes. `keys` must outlive this.
  explicit RepeatedKeys(std::span<const KeyOccurrence> keys);

  bool any() const { return any_; }

  // Calls `take(repetition)` for every pair of equal keys, ordered by the
  // earlier occurrence and, for one earlier occurrence, by the later ones:
  // keys A, B, B, A give (3, 0) then (2, 1). Stops at the first pair for
  // which `take` gives false, and gives the number of pairs from that one on
  // (0 when all were taken).
  template <class Take>
  std::uint64_t list(Take&& take) const {
    for (std::size_t earlier = 0; earlier < next_.size(); ++earlier) {
      for (std::size_t later = next_[earlier]; later != kNone; later = next_[later]) {
        if (!take(Repetition{later, earlier})) return count_from(earlier, later);
      }
    }
    return 0;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The pairs of `earlier` from its pair with `later` on, plus all pairs of
  // the occurrences after `earlier`.
  std::uint64_t count_from(std::size_t earlier, std::size_t later) const;

  std::vector<std::size_t> next_;  // for each key, the position of the next equal key
  bool any_ = false;
};

}  // namespace sitedata
