// The built-in functions that templates can call, by name.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "tmpl/detail/text_builder.h"
#include "tmpl/value.h"

namespace tmpl::detail {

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

// How many arguments `fn` takes: exactly `count`, or at least `count` when
// `variadic`; apply_builtin() refuses any other number.
struct BuiltinArity {
  std::size_t count;
  bool variadic;

  // Whether a call with `given` arguments has a number it takes.
  bool accepts(std::size_t given) const { return given >= count && (variadic || given == count); }
};
BuiltinArity builtin_arity(Builtin fn);

// The bounds of the rendering that calls a built-in, and what the call
// built. A built-in that would pass a bound stops and says which one in
// `failure`; its result is then meaningless.
struct BuiltinContext {
  MemoryAccount* account = nullptr;  // none: texts are not charged
  std::size_t max_bytes = std::numeric_limits<std::size_t>::max();
  StackMeasure* stack = nullptr;
  BuildFailure failure = BuildFailure::None;
  std::size_t built = 0;  // bytes of the text the call built
};

// Runs `fn` on arguments already evaluated; an absent Value stands for nil or
// a missing value. And and Or are not run here: the evaluator runs them, and
// evaluates their arguments only as far as they decide.
//
// Errors are descriptions without position, e.g. "wrong number of args for
// len: want 1 got 2" or "error calling index: index out of range: 5".
base::Result<Value> apply_builtin(Builtin fn, std::span<const Value> args, BuiltinContext& context);

// The result of `fn` when a glance at its arguments gives it: len of a text
// or a list, eq and ne of two integers or two texts, not. False when
// apply_builtin() has to run instead (it also gives every error). Builds
// nothing, so it needs no bounds.
bool apply_at_once(Builtin fn, std::span<const Value> args, Value& result);

// The same without bounds.
base::Result<Value> apply_builtin(Builtin fn, std::span<const Value> args);

// Whether `fn` reads every byte of its text arguments (printing, escaping,
// comparing), so that its work grows with their size. Asked at every call
// of a built-in: inline.
inline bool reads_whole_texts(Builtin fn) {
  switch (fn) {
    case Builtin::Html:
    case Builtin::Js:
    case Builtin::Urlquery:
    case Builtin::Print:
    case Builtin::Printf:
    case Builtin::Println:
    case Builtin::Eq:
    case Builtin::Ne:
    case Builtin::Lt:
    case Builtin::Le:
    case Builtin::Gt:
    case Builtin::Ge:
      return true;
    default:
      return false;
  }
}

}  // namespace tmpl::detail
