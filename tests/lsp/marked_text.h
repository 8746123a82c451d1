// A text as tests write it, with one mark (by default "@") at the place
// asked about.
#pragma once

#include <cstddef>
#include <string>

namespace lsp {

struct Marked {
  std::string text;    // without the mark
  std::size_t offset;  // where the mark stood; npos when there was none
};

inline Marked marked(const std::string& text_with_mark, char mark = '@') {
  Marked m{text_with_mark, text_with_mark.find(mark)};
  if (m.offset != std::string::npos) m.text.erase(m.offset, 1);
  return m;
}

}  // namespace lsp
