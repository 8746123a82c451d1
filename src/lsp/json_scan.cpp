#include "lsp/json_scan.h"

#include <algorithm>

namespace lsp {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The end of the string that begins at `at` (its opening quote), just past
// its closing quote, or npos when `text` ends first.
std::size_t string_end(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// The end of the number, word or other bare value that begins at `at`.
std::size_t bare_end(std::string_view text, std::size_t at) {
  std::size_t i = at;
  while (i < text.size() && !is_blank(text[i]) && text[i] != ',' && text[i] != '}' &&
         text[i] != ']' && text[i] != ':') {
    ++i;
  }
  return i;
}

std::size_t skip_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  return at;
}

}  // namespace

JsonShape shape_of(std::string_view text) {
  JsonShape shape;
  std::size_t depth = 0;
  shape.values = text.find_first_not_of(" \t\r\n") == std::string_view::npos ? 0 : 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t end = string_end(text, i);
      if (end == std::string_view::npos) break;
      i = end - 1;
    } else if (c == '[' || c == '{') {
      shape.depth = std::max(shape.depth, ++depth);
      ++shape.values;  // the first value inside, if any
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (c == ',') {
      ++shape.values;
    }
    if (shape.depth > kMaxJsonNesting || shape.values > kMaxJsonValues) break;
  }
  return shape;
}

std::string find_id(std::string_view head) {
  std::size_t i = skip_blanks(head, 0);
  if (i >= head.size() || head[i] != '{') return {};
  std::size_t depth = 1;
  bool expect_key = true;  // at depth 1: the next string is a member's name
  std::string_view key;
  for (++i; i < head.size(); ++i) {
    const char c = head[i];
    if (is_blank(c)) continue;
    if (depth == 1 && expect_key && c == '"') {
      const std::size_t end = string_end(head, i);
      if (end == std::string_view::npos) return {};
      key = head.substr(i + 1, end - i - 2);
      i = end - 1;
      expect_key = false;
    } else if (depth == 1 && c == ':') {
      const std::size_t value = skip_blanks(head, i + 1);
      if (value >= head.size()) return {};
      const char first = head[value];
      if (first == '{' || first == '[') continue;  // the loop goes into it
      const bool quoted = first == '"';
      const std::size_t end = quoted ? string_end(head, value) : bare_end(head, value);
      // A bare value that reaches the end of `head` may go on beyond it.
      if (end == std::string_view::npos || (!quoted && end >= head.size())) return {};
      if (key == "id") {
        const bool number_or_string =
            first == '"' || first == '-' || (first >= '0' && first <= '9');
        return number_or_string ? std::string(head.substr(value, end - value)) : std::string();
      }
      i = end - 1;
    } else if (c == '"') {
      const std::size_t end = string_end(head, i);
      if (end == std::string_view::npos) return {};
      i = end - 1;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) return {};
    } else if (c == ',' && depth == 1) {
      expect_key = true;
    }
  }
  return {};
}

}  // namespace lsp
