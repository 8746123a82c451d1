/*
 * Rebuilds the chain around a byte offset from the names of an analysis. It finds the name that
 * holds the offset, steps back through names that end exactly where the next one begins, then
 * reads from the text what stands before the first. The result points into the analysis and the
 * text, so both must outlive it.
 */
#include "lsp/chain_at.h"

#include <algorithm>

namespace lsp {
namespace {

bool is_variable_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Empty names are skipped: one would end at its own offset, and the loop in chain_at would find it
// again without end.
const tmpl::NameInfo* ending_at(const tmpl::Analysis& analysis, std::size_t end) {
  for (const tmpl::NameInfo& name : analysis.names) {
    if (name.offset + name.length == end && name.length > 0) return &name;
  }
  return nullptr;
}

std::string_view base_before(std::string_view text, std::size_t first) {
  if (first == 0) return {};
  if (text[first - 1] == ')') return text.substr(first - 1, 1);
  std::size_t start = first;
  while (start > 0 && is_variable_byte(text[start - 1])) --start;
  if (start > 0 && text[start - 1] == '$') return text.substr(start - 1, first - start + 1);
  return {};
}

}  // namespace

std::optional<ChainAt> chain_at(const tmpl::Analysis& analysis, std::string_view text,
                                std::size_t offset) {
  const auto found =
      std::find_if(analysis.names.begin(), analysis.names.end(), [&](const tmpl::NameInfo& name) {
        return name.offset <= offset && offset < name.offset + name.length &&
               name.offset + name.length <= text.size();
      });
  if (found == analysis.names.end()) return std::nullopt;
  ChainAt chain;
  chain.names.push_back(&*found);
  // With "$n.A.B" and an offset in ".B" (4 to 6), ".A" (2 to 4) is found next, and base_before(2)
  // then gives "$n".
  while (const tmpl::NameInfo* before = ending_at(analysis, chain.names.back()->offset)) {
    chain.names.push_back(before);
  }
  std::reverse(chain.names.begin(), chain.names.end());
  chain.base = base_before(text, chain.names.front()->offset);
  return chain;
}

std::string_view name_text(std::string_view text, const tmpl::NameInfo& info) {
  if (info.length == 0 || info.offset + info.length > text.size()) return {};
  return text.substr(info.offset + 1, info.length - 1);
}

}  // namespace lsp
