/*
 * Finds a line and column by scanning the text before the offset.
 */
#include "tmpl/detail/text_position.h"

#include <algorithm>

namespace tmpl::detail {

TextPosition locate(std::string_view text, std::size_t pos) {
  std::string_view before = text.substr(0, std::min(pos, text.size()));
  std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t last_newline = before.rfind('\n');
  std::size_t column =
      last_newline == std::string_view::npos ? before.size() : before.size() - last_newline - 1;
  return TextPosition{line, column};
}

}  // namespace tmpl::detail
