// A listing of a loaded template: each definition, each instruction with its
// offset, name and operands by name (positions with their line and column),
// the pool of texts and the variable links. Tests compare listings where
// they compare two loads, so that a difference shows as instructions.
#pragma once

#include <string>

#include "tmpl/detail/template_set.h"

namespace tmpl::detail {

std::string disassemble(const TemplateSet& set);

}  // namespace tmpl::detail
