/*
 * Decodes base64 through a 256-entry table built at compile time, which gives each byte its 6-bit
 * value or a negative class. The decoder gathers four values at a time, checks where padding
 * stands, and emits one to three bytes per group.
 */
#include "sitedata/base64.h"

#include <array>
#include <cstdint>

namespace sitedata {
namespace {

// The classes are negative so that they cannot collide with the values 0 to 63.
constexpr std::int8_t kInvalid = -1;
constexpr std::int8_t kPadding = -2;
constexpr std::int8_t kSkipped = -3;

constexpr std::array<std::int8_t, 256> make_alphabet() {
  std::array<std::int8_t, 256> values{};
  for (auto& v : values) v = kInvalid;
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  values['='] = kPadding;
  values['\n'] = kSkipped;
  values['\r'] = kSkipped;
  return values;
}

constexpr std::array<std::int8_t, 256> kAlphabetValues = make_alphabet();

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::array<std::int8_t, 4> group{};
  std::size_t filled = 0;
  bool ended = false;  // a group with padding has been read
  for (char c : text) {
    std::int8_t value = kAlphabetValues[static_cast<unsigned char>(c)];
    if (value == kSkipped) continue;
    // After a padded group only line breaks may follow: "QQ==QQ==" is refused at its second group.
    if (value == kInvalid || ended) return std::nullopt;
    group[filled++] = value;
    if (filled < 4) continue;
    filled = 0;
    // Padding may fill the last one or two places of a group, nothing else.
    int padding = (group[3] == kPadding) + (group[2] == kPadding);
    if (group[0] == kPadding || group[1] == kPadding ||
        (group[2] == kPadding && group[3] != kPadding)) {
      return std::nullopt;
    }
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      // Padding counts as zero bits: "TWE=" gives 19, 22, 4, 0, so bits ends as 0x4D6100 and the
      // two bytes "Ma" are emitted.
      bits = (bits << 6) | static_cast<std::uint32_t>(group[i] < 0 ? 0 : group[i]);
    }
    out.push_back(static_cast<char>(bits >> 16));
    if (padding < 2) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
    if (padding < 1) out.push_back(static_cast<char>(bits & 0xFF));
    ended = padding > 0;
  }
  // An incomplete last group is refused; empty text passes and gives an empty string.
  if (filled != 0) return std::nullopt;
  return out;
}

}  // namespace sitedata
