// What a loaded template holds: its text, the code of its main template and
// of every template it defines, and the tables that code refers to, all
// reported under the file's name. Renderings only read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tmpl/detail/code.h"

namespace tmpl::detail {

// A named template: the main one or one that the file defines.
struct Definition {
  std::string name;
  std::uint32_t entry = 0;  // offset of its first instruction
  std::uint32_t slots = 0;  // variable slots of one call (slot 0: dot, slot 1: $)
  std::uint32_t pos = 0;    // where its {{define}} or {{block}} stands (0: the main one)
};

// A variable as a reference sees it: its slot, and the link to the variable
// of the same name that it hides (kNone: none). The first slot in the chain
// that holds a value at run time is the variable (a declaration that did not
// run, in an {{if}} arm not taken, say, leaves its slot empty).
struct ChainLink {
  std::uint32_t slot;
  std::uint32_t next;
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
