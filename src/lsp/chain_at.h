// The field or method name of a chain at a place of a template, as the
// static checks' analysis met it, with the names before it in its chain and
// what the chain starts from.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "tmpl/check.h"

namespace lsp {

struct ChainAt {
  // The chain's names up to the one at the place (the last), in order.
  std::vector<const tmpl::NameInfo*> names;
  // What the first name is read from: "" for the dot, the variable ("$",
  // "$n"), or ")" for a parenthesised pipeline.
  std::string_view base;

  const tmpl::NameInfo& at() const { return *names.back(); }
};

// The name whose text (with its dot) holds `offset`; nothing where the
// analysis met none (outside chains, or past the place where a template that
// does not load stops).
std::optional<ChainAt> chain_at(const tmpl::Analysis& analysis, std::string_view text,
                                std::size_t offset);

// The name of `info` without its dot: "Hostname".
std::string_view name_text(std::string_view text, const tmpl::NameInfo& info);

}  // namespace lsp
