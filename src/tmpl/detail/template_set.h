// What a loaded template holds: its text, the code of its main template and
// of every template it defines, and the tables that code refers to, all
// reported under the file's name. Renderings only read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tmpl/detail/chain_link.h"
#include "tmpl/detail/code.h"

namespace tmpl::detail {

// A named template: the main one or one that the file defines.
struct Definition {
  std::string name;
  std::uint32_t entry = 0;  // offset of its first instruction
  std::uint32_t slots = 0;  // variable slots of one call (slot 0: dot, slot 1: $)
  std::uint32_t pos = 0;    // where its {{define}} or {{block}} stands (0: the main one)
};

struct TemplateSet {
  std::string name;  // the file's name, used in every error text
  std::string text;  // the whole template; code refers to its bytes, so it never changes
  CodeBuffer code;
  std::string pool;  // texts of constants that differ from what the template shows (escapes)
  std::vector<ChainLink> links;
  std::vector<Definition> definitions;
  std::uint32_t main = 0;  // the definition that rendering starts with
};

}  // namespace tmpl::detail
