// Turns the text of a template into its checked tree. Besides the syntax,
// parsing checks what can be known before rendering: every variable read was
// declared or assigned earlier in scope, every function is a built-in one,
// {{break}} and {{continue}} stand inside a {{range}}, {{define}} stands at
// the top level, and no name gets two non-empty definitions.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "base/result.h"
#include "tmpl/large_stack.h"
#include "tmpl/template_set.h"

namespace tmpl {

// Constructs (if, with, range, block, parentheses) may nest this deep.
inline constexpr int kMaxNesting = 10000;

// Parses `set.text` into `set`, whose `name` and `text` are already filled.
// Errors read "template: NAME:LINE: description". Recursion is bounded by
// kMaxNesting and by `stack`.
base::Status parse_template_set(detail::TemplateSet& set, const StackLimit& stack = {});

// Builds the loaded form of the template `text` called `name`, parsing it on
// a thread whose stack holds the deepest nesting allowed.
base::Result<std::shared_ptr<const detail::TemplateSet>> build_template_set(std::string name,
                                                                            std::string text);

}  // namespace tmpl
