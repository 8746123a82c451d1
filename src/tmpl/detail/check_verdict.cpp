/*
 * Names the checks and tells warnings from errors, both by the numeric order of the enum Check.
 */
#include "tmpl/detail/check_verdict.h"

#include <array>

namespace tmpl::detail {
namespace {

// Indexed by Check, so the entries must keep the enum's order.
constexpr std::array<std::string_view, 19> kNames = {
    "load",
    "field",
    "arguments",
    "argument-type",
    "range",
    "template",
    "nil-command",
    "comparison",
    "len",
    "index",
    "slice",
    "undefined-variable",
    "undeclared-assignment",
    "no-value",
    "always-true",
    "printf",
    "always-empty",
    "unused-definition",
    "unused-variable",
};

}  // namespace

std::string_view check_name(Check check) {
  return kNames[static_cast<std::size_t>(check)];
}

// NoValue and all after it in the enum are warnings.
bool is_warning(Check check) {
  return check >= Check::NoValue;
}

}  // namespace tmpl::detail
