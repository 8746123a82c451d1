/*
 * Clamps `begin` to the text's size, so that a place past the end gives an empty range there.
 */
#include "lsp/diagnostic.h"

#include <algorithm>

namespace lsp {

ByteRange to_line_end(std::string_view text, std::size_t begin) {
  begin = std::min(begin, text.size());
  const std::size_t end = text.find_first_of("\r\n", begin);
  return ByteRange{begin, end == std::string_view::npos ? text.size() : end};
}

}  // namespace lsp
