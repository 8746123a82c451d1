// A variable as a reference sees it: its slot, and the link to the variable
// of the same name that it hides (kNone: none). The first slot in the chain
// that holds a value at run time is the variable (a declaration that did not
// run, in an {{if}} arm not taken, say, leaves its slot empty).
#pragma once

#include <cstdint>

namespace tmpl::detail {

struct ChainLink {
  std::uint32_t slot;
  std::uint32_t next;
};

}  // namespace tmpl::detail
