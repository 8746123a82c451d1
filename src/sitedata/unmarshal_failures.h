// Type failures and repeated keys, collected while decoding and reported
// together as one "yaml: unmarshal errors:" text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "sitedata/scalar_tag.h"

namespace sitedata {

// Beyond this many collected failures the decode stops at once.
inline constexpr std::size_t kMaxUnmarshalFailures = 100000;

class UnmarshalFailures {
 public:
  // "cannot unmarshal !!map into string" (no value text for collections).
  base::Status add_collection(std::uint32_t line, Tag tag, std::string_view type);
  // "cannot unmarshal !!str `maybe` into bool".
  base::Status add_scalar(std::uint32_t line, Tag tag, std::string_view text,
                          std::string_view type);
  // "mapping key "psap:asn" already defined at line 2".
  base::Status add_repeated_key(std::uint32_t line, std::string_view key,
                                std::uint32_t earlier_line);

  bool empty() const { return lines_.empty(); }
  // "yaml: unmarshal errors:" and one "  line N: ..." line per failure, in
  // the order they were added, without a final line break.
  base::Error to_error() const;

 private:
  base::Status add(std::uint32_t line, std::string message);

  std::vector<std::string> lines_;
};

// A scalar value as shown in messages: "!!str `abcdefg...`". A text longer
// than 10 bytes is cut to its first 7 bytes followed by "...".
std::string describe_scalar(Tag tag, std::string_view text);

// `text` in double quotes, with quotes, backslashes and control characters
// escaped.
std::string quote(std::string_view text);

}  // namespace sitedata
