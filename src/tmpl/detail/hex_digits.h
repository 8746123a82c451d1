// The hexadecimal digits, lower and upper case, for every place that writes
// numbers or escapes in hex.
#pragma once

#include <string_view>

namespace tmpl::detail {

inline constexpr std::string_view kHexDigits = "0123456789abcdef0123456789ABCDEF";

// The sixteen digits in the case asked for.
inline constexpr std::string_view hex_digits(bool upper) {
  return kHexDigits.substr(upper ? 16 : 0, 16);
}

}  // namespace tmpl::detail
