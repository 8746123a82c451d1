// The built-in functions as the static checks see them: from what their
// arguments may be, what they may give, and how they may fail, with the
// descriptions that builtins.cpp gives.
#pragma once

#include <span>

#include "tmpl/detail/builtins.h"
#include "tmpl/detail/check_shape.h"
#include "tmpl/detail/check_verdict.h"

namespace tmpl::detail {

struct BuiltinCheck {
  Shape result;
  Verdict verdict;
};

// `fn` called with arguments of `args` (the piped value last). And and or
// give either of their arguments; their laziness is the caller's.
BuiltinCheck check_builtin(Builtin fn, std::span<const Shape> args);

// When printf with these arguments (the format first) would write a "%!"
// marker whatever values of their kinds they hold: the first such marker.
// Empty when it would not, or when the arguments are not known well enough.
std::string printf_fault(std::span<const Shape> args);

}  // namespace tmpl::detail
