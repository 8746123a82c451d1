// The built-in functions that templates can call, by name.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "tmpl/value.h"

namespace tmpl {

enum class Builtin {
  And,
  Call,
  Html,
  Index,
  Slice,
  Js,
  Len,
  Not,
  Or,
  Print,
  Printf,
  Println,
  Urlquery,
  Eq,
  Ge,
  Gt,
  Le,
  Lt,
  Ne
};

// The built-in function called `name`, if there is one.
std::optional<Builtin> find_builtin(std::string_view name);

// The name templates call `fn` by.
std::string_view builtin_name(Builtin fn);

// Runs `fn` on arguments already evaluated; an absent Value stands for nil or
// a missing value. And and Or are meant to be run by the evaluator, lazily;
// here they evaluate eagerly with the same result: the first argument that
// decides, or the last one.
//
// Errors are descriptions without position, e.g. "wrong number of args for
// len: want 1 got 2" or "error calling index: index out of range: 5".
base::Result<Value> apply_builtin(Builtin fn, std::span<const Value> args);

}  // namespace tmpl
