// What a loaded template holds: its text, the tree of its main template and
// of every template it defines, all reported under the file's name.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tmpl/tree.h"

namespace tmpl {
namespace detail {

struct TemplateSet {
  std::string name;  // the file's name, used in every error text
  std::string text;  // the whole template; text nodes view into it, so it never changes
  NodeArena nodes;
  std::vector<std::unique_ptr<Definition>> definitions;
  std::unordered_map<std::string_view, const Definition*> by_name;
  const Definition* main = nullptr;  // the template that rendering starts with
  int variable_ids = 1;              // distinct variable names ($ included)

  const Definition* find(std::string_view template_name) const {
    auto it = by_name.find(template_name);
    return it == by_name.end() ? nullptr : it->second;
  }
};

}  // namespace detail

}  // namespace tmpl
