// Type failures and repeated keys, collected while decoding and reported
// together as one "yaml: unmarshal errors:" text.
//
// The report lists the failures in the order they were added, one line each,
// for as long as its text stays within kMaxReportBytes. From the first
// failure whose line would not fit on, failures are only counted, and the
// report ends with one line that gives their number:
// "  ... and 123 more unmarshal errors". Their text is never built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "sitedata/scalar_tag.h"

namespace sitedata {

// The listed part of a report ("yaml: unmarshal errors:" and the lines of
// the failures it lists) takes at most this many bytes.
inline constexpr std::size_t kMaxReportBytes = std::size_t{16} << 20;

// The first line of a report; each failure follows on a line of its own.
inline constexpr std::string_view kReportHeading = "yaml: unmarshal errors:";

class UnmarshalFailures {
 public:
  // "cannot unmarshal !!map into string" (no value text for collections).
  void add_collection(std::uint32_t line, Tag tag, std::string_view type);
  // "cannot unmarshal !!str `maybe` into bool".
  void add_scalar(std::uint32_t line, Tag tag, std::string_view text, std::string_view type);
  // "mapping key "psap:asn" already defined at line 2".
  void add_repeated_key(std::uint32_t line, std::string_view key, std::uint32_t earlier_line);
  // Counts `count` further failures without listing them; nothing is
  // listed after them. For failures met once listing has stopped.
  void add_unlisted(std::uint64_t count);

  // False once a failure did not fit: every later one is only counted.
  bool listing() const { return unlisted_ == 0; }
  bool empty() const { return listed_ == 0 && unlisted_ == 0; }
  // The whole report, without a final line break. Leaves this empty.
  base::Error take_error();

 private:
  // Starts a line "  line N: " followed by `message_size` more bytes; false
  // (and the failure counted) when it would not fit.
  bool start_line(std::uint32_t line, std::size_t message_size);

  std::string report_;
  std::uint64_t listed_ = 0;
  std::uint64_t unlisted_ = 0;
};

// A scalar value as shown in messages: "!!str `abcdefg...`". A text longer
// than 10 bytes is cut to its first 7 bytes followed by "...".
std::string describe_scalar(Tag tag, std::string_view text);

// `text` in double quotes, with quotes, backslashes and control characters
// escaped.
std::string quote(std::string_view text);

}  // namespace sitedata
