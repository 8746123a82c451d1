// Where a byte offset of a template's text stands, for error texts.
#pragma once

#include <cstddef>
#include <string_view>

namespace tmpl::detail {

struct TextPosition {
  std::size_t line;    // 1-based
  std::size_t column;  // 0-based byte offset within the line
};

TextPosition locate(std::string_view text, std::size_t pos);

}  // namespace tmpl::detail
