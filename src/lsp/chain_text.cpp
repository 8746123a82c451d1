/*
 * Splits a word at its dots by text search alone, so that an unfinished chain keeps an empty last
 * name; the views returned point into `word`.
 */
#include "lsp/chain_text.h"

namespace lsp {

std::optional<ChainText> read_chain(std::string_view word) {
  if (!word.starts_with('.') && !word.starts_with('$')) return std::nullopt;
  ChainText chain;
  const std::size_t first_dot = word.find('.');
  // Without a dot, npos makes this the whole word.
  chain.base = word.substr(0, first_dot);
  if (first_dot == std::string_view::npos) return chain;
  std::string_view rest = word.substr(first_dot + 1);
  while (true) {
    const std::size_t dot = rest.find('.');
    chain.names.push_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return chain;
}

}  // namespace lsp
