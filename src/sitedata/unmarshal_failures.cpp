/*
 * Builds an error report line by line within a byte limit. The add methods measure their message
 * first and append it only if `start_line` grants the room, so the sizes summed and the pieces
 * appended must match. The first refusal makes `unlisted_` non-zero, which closes the list;
 * `take_error` writes that count as the last line and resets the object for reuse.
 */
#include "sitedata/unmarshal_failures.h"

#include <charconv>

namespace sitedata {
namespace {

constexpr std::string_view kCannotUnmarshal = "cannot unmarshal ";
constexpr std::string_view kInto = " into ";
constexpr std::string_view kMappingKey = "mapping key ";
constexpr std::string_view kAlreadyDefined = " already defined at line ";

// Up to 20 decimal digits of an unsigned number.
struct Decimal {
  // The largest 64-bit value, 18446744073709551615, has exactly 20 digits, so `to_chars` cannot
  // run out of room. No terminating zero is stored.
  char digits[20];
  std::size_t size;

  explicit Decimal(std::uint64_t value) {
    size =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  }
  std::string_view view() const { return std::string_view(digits, size); }
};

// How a byte is written between double quotes: itself, or an escape.
std::string_view escape_of(char c, char (&hex)[4]) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    default:
      break;
  }
  // Plain `char` may be signed; without the cast, bytes from 0x80 up could turn negative and be
  // taken for control characters.
  auto byte = static_cast<unsigned char>(c);
  // An empty view means the byte stands for itself. Bytes from 0x80 up take this way, which keeps
  // UTF-8 text unchanged.
  if (byte >= 0x20 && byte != 0x7F) return {};
  constexpr char kHexDigits[] = "0123456789abcdef";
  // Byte 0x1B becomes \x1b. The view returned points into the caller's `hex`, so the next call may
  // overwrite it.
  hex[0] = '\\';
  hex[1] = 'x';
  hex[2] = kHexDigits[byte >> 4];
  hex[3] = kHexDigits[byte & 0xF];
  return std::string_view(hex, 4);
}

// Must agree with `append_quoted`, or the report's limit is checked against a wrong size. The text
// a"b counts 2 + 1 + 2 + 1 = 6.
std::size_t quoted_size(std::string_view text) {
  std::size_t size = 2;
  char hex[4];
  for (char c : text) {
    std::string_view escape = escape_of(c, hex);
    size += escape.empty() ? 1 : escape.size();
  }
  return size;
}

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  char hex[4];
  for (char c : text) {
    std::string_view escape = escape_of(c, hex);
    if (escape.empty()) {
      out += c;
    } else {
      out.append(escape);
    }
  }
  out += '"';
}

}  // namespace

void UnmarshalFailures::add_collection(std::uint32_t line, Tag tag, std::string_view type) {
  std::string_view tag_text = tag_name(tag);
  if (!start_line(line, kCannotUnmarshal.size() + tag_text.size() + kInto.size() + type.size())) {
    return;
  }
  report_.append(kCannotUnmarshal).append(tag_text).append(kInto).append(type);
}

void UnmarshalFailures::add_scalar(std::uint32_t line, Tag tag, std::string_view text,
                                   std::string_view type) {
  // `start_line` would count this failure too, but only after `describe_scalar` had built a text
  // for nothing.
  if (!listing()) {
    add_unlisted(1);
    return;
  }
  std::string value = describe_scalar(tag, text);
  if (!start_line(line, kCannotUnmarshal.size() + value.size() + kInto.size() + type.size())) {
    return;
  }
  report_.append(kCannotUnmarshal).append(value).append(kInto).append(type);
}

void UnmarshalFailures::add_repeated_key(std::uint32_t line, std::string_view key,
                                         std::uint32_t earlier_line) {
  Decimal earlier(earlier_line);
  if (!start_line(line,
                  kMappingKey.size() + quoted_size(key) + kAlreadyDefined.size() + earlier.size)) {
    return;
  }
  report_.append(kMappingKey);
  append_quoted(report_, key);
  report_.append(kAlreadyDefined).append(earlier.view());
}

// The sum stops at UINT64_MAX, since wrapping round to 0 would open the list again.
void UnmarshalFailures::add_unlisted(std::uint64_t count) {
  // More failures than 64 bits can count would take longer than any run.
  unlisted_ = count > UINT64_MAX - unlisted_ ? UINT64_MAX : unlisted_ + count;
}

bool UnmarshalFailures::start_line(std::uint32_t line, std::size_t message_size) {
  constexpr std::string_view kLineStart = "\n  line ";
  constexpr std::string_view kColon = ": ";
  Decimal number(line);
  // The heading goes in before the room is measured, so it counts towards the limit.
  if (report_.empty()) report_.append(kReportHeading);
  std::size_t size = kLineStart.size() + number.size + kColon.size() + message_size;
  // The report never passes the limit here, so the subtraction cannot wrap. Once one failure is
  // refused, shorter ones are refused too, which keeps the listed failures an unbroken run from
  // the first.
  if (!listing() || size > kMaxReportBytes - report_.size()) {
    add_unlisted(1);
    return false;
  }
  report_.append(kLineStart).append(number.view()).append(kColon);
  ++listed_;
  return true;
}

base::Error UnmarshalFailures::take_error() {
  if (report_.empty()) report_.append(kReportHeading);
  if (!listing()) {
    // This closing line is not measured, so it comes on top of `kMaxReportBytes`.
    report_.append("\n  ... and ").append(Decimal(unlisted_).view());
    report_.append(unlisted_ == 1 ? " more unmarshal error" : " more unmarshal errors");
  }
  base::Error error{std::move(report_)};
  // A moved-from string has no specified content; clearing it lets the next report start with its
  // heading.
  report_.clear();
  listed_ = 0;
  unlisted_ = 0;
  return error;
}

std::string describe_scalar(Tag tag, std::string_view text) {
  constexpr std::size_t kLongest = 10;
  constexpr std::size_t kKept = 7;
  std::string out(tag_name(tag));
  out.append(" `");
  // Ten bytes stay whole; eleven, as in abcdefghijk, become abcdefg..., which is ten again.
  if (text.size() > kLongest) {
    out.append(text.substr(0, kKept)).append("...");
  } else {
    out.append(text);
  }
  out.append("`");
  return out;
}

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(quoted_size(text));
  append_quoted(out, text);
  return out;
}

}  // namespace sitedata
