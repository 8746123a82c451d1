// The words of the template language that need no data to explain: its
// keywords and constants, and its built-in functions, each with its form and
// what it does. Completion offers them and hover explains them.
#pragma once

#include <span>
#include <string_view>

namespace lsp {

struct Word {
  enum class Kind : unsigned char { Keyword, Constant, Function };
  std::string_view name;
  Kind kind;
  std::string_view form;     // how it is written
  std::string_view meaning;  // what it does, in one or two sentences
};

// Keywords first, then constants, then built-in functions, each group in
// alphabetical order.
std::span<const Word> template_words();

// The word called `name`, or nullptr.
const Word* find_word(std::string_view name);

}  // namespace lsp
