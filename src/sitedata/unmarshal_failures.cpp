#include "sitedata/unmarshal_failures.h"

#include <cstdio>

namespace sitedata {

base::Status UnmarshalFailures::add_collection(std::uint32_t line, Tag tag, std::string_view type) {
  std::string message = "cannot unmarshal ";
  message.append(tag_name(tag)).append(" into ").append(type);
  return add(line, std::move(message));
}

base::Status UnmarshalFailures::add_scalar(std::uint32_t line, Tag tag, std::string_view text,
                                           std::string_view type) {
  std::string message = "cannot unmarshal ";
  message.append(describe_scalar(tag, text)).append(" into ").append(type);
  return add(line, std::move(message));
}

base::Status UnmarshalFailures::add_repeated_key(std::uint32_t line, std::string_view key,
                                                 std::uint32_t earlier_line) {
  std::string message = "mapping key ";
  message.append(quote(key))
      .append(" already defined at line ")
      .append(std::to_string(earlier_line));
  return add(line, std::move(message));
}

base::Status UnmarshalFailures::add(std::uint32_t line, std::string message) {
  if (lines_.size() >= kMaxUnmarshalFailures) {
    return base::Error{"yaml: more than " + std::to_string(kMaxUnmarshalFailures) +
                       " unmarshal errors"};
  }
  lines_.push_back("  line " + std::to_string(line) + ": " + message);
  return {};
}

base::Error UnmarshalFailures::to_error() const {
  std::string text = "yaml: unmarshal errors:";
  for (const std::string& line : lines_) text.append("\n").append(line);
  return base::Error{std::move(text)};
}

std::string describe_scalar(Tag tag, std::string_view text) {
  constexpr std::size_t kLongest = 10;
  constexpr std::size_t kKept = 7;
  std::string out(tag_name(tag));
  out.append(" `");
  if (text.size() > kLongest) {
    out.append(text.substr(0, kKept)).append("...");
  } else {
    out.append(text);
  }
  out.append("`");
  return out;
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[5];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace sitedata
