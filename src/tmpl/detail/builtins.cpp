/*
 * Looks up the template built-ins by name and runs them on evaluated values. apply_builtin()
 * checks the argument count first and then dispatches; the helpers read args[0] on the strength of
 * that check. Those for index, slice and len return bare descriptions, to which apply_builtin()
 * adds the function's name. The built-ins that make text share a BuiltinContext: its bounds go
 * into each TextBuilder, and finish() hands back the bytes built or the bound that stopped the
 * work. apply_at_once() is a shortcut for simple cases, and its answers have to agree with those
 * of apply_builtin().
 */
#include "tmpl/detail/builtins.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "tmpl/detail/compare.h"
#include "tmpl/detail/escape.h"
#include "tmpl/detail/failure_texts.h"
#include "tmpl/detail/format.h"
#include "tmpl/detail/printf.h"
#include "tmpl/detail/value_access.h"

namespace tmpl::detail {
namespace {

struct BuiltinEntry {
  std::string_view name;
  Builtin fn;
};

// Read in both directions, by find_builtin() and builtin_name(), with a linear scan. A new Builtin
// needs a row here and a larger array size; without a row it cannot be found by name and its
// errors carry an empty name.
constexpr std::array<BuiltinEntry, 19> kBuiltins{{
    {"and", Builtin::And},
    {"call", Builtin::Call},
    {"html", Builtin::Html},
    {"index", Builtin::Index},
    {"slice", Builtin::Slice},
    {"js", Builtin::Js},
    {"len", Builtin::Len},
    {"not", Builtin::Not},
    {"or", Builtin::Or},
    {"print", Builtin::Print},
    {"printf", Builtin::Printf},
    {"println", Builtin::Println},
    {"urlquery", Builtin::Urlquery},
    {"eq", Builtin::Eq},
    {"ge", Builtin::Ge},
    {"gt", Builtin::Gt},
    {"le", Builtin::Le},
    {"lt", Builtin::Lt},
    {"ne", Builtin::Ne},
}};

// Adds the "error calling <name>" context once. compare() calls this itself, so apply_builtin()
// returns its result as it is, while the errors of length_of(), index_of() and slice_of() are
// still bare and get wrapped there.
base::Error call_error(Builtin fn, const std::string& description) {
  return base::Error{failure_text::call_failure(builtin_name(fn), description)};
}

// A builder under the bounds of `context`.
TextBuilder builder_for(const BuiltinContext& context) {
  return TextBuilder(context.account, context.max_bytes, context.stack);
}

// The text built into `out`, or the bound that stopped it.
Value finish(TextBuilder& out, BuiltinContext& context) {
  // The failure travels in the context, not in the returned Value, so a caller has to look at
  // context.failure before it uses the result.
  if (out.failed()) {
    context.failure = out.failure();
    return Value();
  }
  // Added to, not assigned: escaped() may already have counted an intermediate text.
  context.built += out.size();
  return out.take_value();
}

// Escapes the operand if it is the only one and a text, else what print
// makes of all operands.
template <void (*Escape)(TextBuilder&, std::string_view)>
Value escaped(std::span<const Value> args, BuiltinContext& context) {
  TextBuilder out = builder_for(context);
  // A lone text is escaped straight from the argument, which saves building a printed copy. A lone
  // value of another kind, such as an integer, still has to be printed first.
  if (args.size() == 1 && args[0].kind() == Kind::Text) {
    Escape(out, args[0].as_text());
  } else {
    TextBuilder printed = builder_for(context);
    format_print(printed, args);
    // finish() looks only at `out`, so a bound hit while printing must be carried over to it or it
    // would go unreported.
    if (printed.failed()) out.fail(printed.failure());
    // The intermediate text counts as built although it is not the result: printing 100 bytes and
    // escaping them into 120 adds 220 in all.
    context.built += printed.size();
    Escape(out, printed.view());
  }
  return finish(out, context);
}

// A position for index or slice, checked against 0..last.
base::Result<std::int64_t> position_of(const Value& index, std::int64_t last) {
  std::int64_t x = 0;
  switch (index.kind()) {
    case Kind::Int:
      x = index.as_int();
      break;
    case Kind::Byte:
      x = index.as_byte();
      break;
    case Kind::Absent:
      return base::Error{std::string(failure_text::kIndexWithNil)};
    default:
      return base::Error{failure_text::index_with_type(index.type_name())};
  }
  // The test is made on the signed value, before callers cast it to an unsigned size. For an empty
  // item index_one() passes last = -1, so every position is refused.
  if (x < 0 || x > last) return base::Error{failure_text::index_out_of_range(x)};
  return x;
}

// Takes one step into a text or a list. Texts are indexed by byte, not by character, and the
// result is then a Byte value.
base::Result<Value> index_one(const Value& item, const Value& index) {
  std::int64_t length = 0;
  switch (item.kind()) {
    case Kind::Absent:
      return base::Error{std::string(failure_text::kIndexOfNil)};
    case Kind::Text:
      length = static_cast<std::int64_t>(item.as_text().size());
      break;
    case Kind::List:
      length = static_cast<std::int64_t>(item.as_list().items.size());
      break;
    default:
      return base::Error{failure_text::index_item_of_type(item.type_name())};
  }
  // The last valid position is length - 1 here, whereas slice_of() also allows the length itself,
  // as the end of a range.
  base::Result<std::int64_t> x = position_of(index, length - 1);
  if (!x) return x.error();
  const auto at = static_cast<std::size_t>(x.value());
  if (item.kind() == Kind::Text) return Value::byte(static_cast<std::uint8_t>(item.as_text()[at]));
  return item.as_list().items[at];
}

base::Result<Value> index_of(std::span<const Value> args) {
  // Holds the value reached so far: each index applies to the result of the one before, so "index
  // x 1 2" takes element 2 of element 1 of x. With no index the item itself is the result.
  Value item = args[0];
  if (item.is_absent()) return base::Error{std::string(failure_text::kIndexOfNil)};
  for (const Value& index : args.subspan(1)) {
    base::Result<Value> next = index_one(item, index);
    if (!next) return next;
    item = std::move(next.value());
  }
  return item;
}

base::Result<Value> slice_of(std::span<const Value> args) {
  const Value& item = args[0];
  const std::span<const Value> indexes = args.subspan(1);
  if (item.is_absent()) return base::Error{std::string(failure_text::kSliceOfNil)};
  if (indexes.size() > 3) {
    return base::Error{"too many slice indexes: " + std::to_string(indexes.size())};
  }
  std::int64_t length = 0;
  if (item.kind() == Kind::Text) {
    if (indexes.size() == 3) return base::Error{std::string(failure_text::kThreeIndexText)};
    length = static_cast<std::int64_t>(item.as_text().size());
  } else if (item.kind() == Kind::List) {
    length = static_cast<std::int64_t>(item.as_list().items.size());
  } else {
    return base::Error{failure_text::slice_item_of_type(item.type_name())};
  }
  // Defaults for the indexes not given: start 0, end and third bound at the length. For length 5,
  // one index 2 gives {2, 5, 5}, and the indexes 1 and 3 give {1, 3, 5}.
  std::array<std::int64_t, 3> bounds{0, length, length};
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    base::Result<std::int64_t> x = position_of(indexes[i], length);
    if (!x) return x.error();
    bounds[i] = x.value();
  }
  // Bounds must not decrease. The max() makes the start and end compared even with no index or
  // one; the second pair is compared only when three indexes are given. Indexes 4 and 2 on length
  // 5 pass the range check above but fail here.
  for (std::size_t i = 0; i + 1 < std::max<std::size_t>(indexes.size(), 2); ++i) {
    if (bounds[i] > bounds[i + 1]) {
      return base::Error{failure_text::invalid_slice_index(bounds[i], bounds[i + 1])};
    }
  }
  const auto from = static_cast<std::size_t>(bounds[0]);
  const auto to = static_cast<std::size_t>(bounds[1]);
  // The third bound only limits the second; it plays no part in the range taken, which is from
  // `from` up to but not including `to`.
  if (item.kind() == Kind::Text) return ValueAccess::text_slice(item, from, to);
  return ValueAccess::list_slice(item, from, to);
}

// The length of a text is its number of bytes, so a character encoded in two bytes counts as two.
base::Result<Value> length_of(const Value& item) {
  switch (item.kind()) {
    case Kind::Text:
      return Value::integer(static_cast<std::int64_t>(item.as_text().size()));
    case Kind::List:
      return Value::integer(static_cast<std::int64_t>(item.as_list().items.size()));
    case Kind::Absent:
      return base::Error{std::string(failure_text::kLenOfNil)};
    default:
      return base::Error{failure_text::len_of_type(item.type_name())};
  }
}

base::Result<Value> printf_of(std::span<const Value> args, BuiltinContext& context) {
  const Value& format = args[0];
  if (format.is_absent()) return base::Error{failure_text::absent_for(Kind::Text)};
  if (format.kind() != Kind::Text) {
    return base::Error{failure_text::wrong_type_for(Kind::Text, format.type_name())};
  }
  TextBuilder out = builder_for(context);
  format_printf(out, format.as_text(), args.subspan(1));
  return finish(out, context);
}

base::Result<Value> compare(Builtin fn, std::span<const Value> args) {
  if (fn == Builtin::Eq || fn == Builtin::Ne) {
    // builtin_arity() lets eq through with a single argument, so the lack of a second one is
    // caught here.
    if (args.size() < 2) return call_error(fn, "missing argument for comparison");
    // eq may have more than two arguments: the first is set against all the others in one call.
    // For ne the arity leaves exactly one other.
    base::Result<bool> same = equals_any(args[0], args.subspan(1));
    if (!same) return call_error(fn, same.error().text);
    return Value::boolean(fn == Builtin::Eq ? same.value() : !same.value());
  }
  // lt and ge need a < b; le and gt need a <= b.
  base::Result<bool> less = less_than(args[0], args[1]);
  if (!less) return call_error(fn, less.error().text);
  bool less_or_equal = less.value();
  // Equality is tested only where it can change the answer. For 3 and 3 `less` is false: le and gt
  // go on to find them equal, giving true and false, while ge is already true as the negation of
  // `less`.
  if (!less_or_equal && (fn == Builtin::Le || fn == Builtin::Gt)) {
    base::Result<bool> same = equals_any(args[0], args.subspan(1));
    if (!same) return call_error(fn, same.error().text);
    less_or_equal = same.value();
  }
  switch (fn) {
    case Builtin::Lt:
      return Value::boolean(less.value());
    case Builtin::Ge:
      return Value::boolean(!less.value());
    case Builtin::Le:
      return Value::boolean(less_or_equal);
    default:
      return Value::boolean(!less_or_equal);
  }
}

}  // namespace

std::optional<Builtin> find_builtin(std::string_view name) {
  // Needed before the loop, which reads name[0]. Size and first byte are compared first to rule
  // out most entries cheaply.
  if (name.empty()) return std::nullopt;
  for (const BuiltinEntry& entry : kBuiltins) {
    if (entry.name.size() == name.size() && entry.name[0] == name[0] && entry.name == name) {
      return entry.fn;
    }
  }
  return std::nullopt;
}

BuiltinArity builtin_arity(Builtin fn) {
  switch (fn) {
    case Builtin::Len:
    case Builtin::Not:
      return {1, false};
    case Builtin::Ne:
    case Builtin::Lt:
    case Builtin::Le:
    case Builtin::Gt:
    case Builtin::Ge:
      return {2, false};
    case Builtin::Html:
    case Builtin::Js:
    case Builtin::Urlquery:
    case Builtin::Print:
    case Builtin::Println:
      return {0, true};
    // Covers and, or, call, index, slice, printf and eq. Their first argument is required, which
    // is what makes args[0] valid in index_of(), slice_of() and printf_of().
    default:
      return {1, true};
  }
}

std::string_view builtin_name(Builtin fn) {
  for (const BuiltinEntry& entry : kBuiltins) {
    if (entry.fn == fn) return entry.name;
  }
  return {};
}

// On false `result` is left untouched. A wrong argument count also gives false, so that
// apply_builtin() can report it.
bool apply_at_once(Builtin fn, std::span<const Value> args, Value& result) {
  switch (fn) {
    case Builtin::Len:
      if (args.size() != 1) return false;
      if (args[0].kind() == Kind::Text) {
        result = Value::integer(static_cast<std::int64_t>(args[0].as_text().size()));
        return true;
      }
      if (args[0].kind() == Kind::List) {
        result = Value::integer(static_cast<std::int64_t>(ValueAccess::items(args[0]).size()));
        return true;
      }
      return false;
    case Builtin::Not:
      if (args.size() != 1) return false;
      result = Value::boolean(!args[0].truth());
      return true;
    case Builtin::Eq:
    case Builtin::Ne: {
      // Values of different kinds, such as an Int and a Byte, are left to equals_any(), as are
      // pairs of equal kind other than Int or Text.
      if (args.size() != 2 || args[0].kind() != args[1].kind()) return false;
      bool same = false;
      if (args[0].kind() == Kind::Int) {
        same = args[0].as_int() == args[1].as_int();
      } else if (args[0].kind() == Kind::Text) {
        same = args[0].as_text() == args[1].as_text();
      } else {
        return false;
      }
      result = Value::boolean(fn == Builtin::Eq ? same : !same);
      return true;
    }
    default:
      return false;
  }
}

base::Result<Value> apply_builtin(Builtin fn, std::span<const Value> args) {
  BuiltinContext unbounded;
  return apply_builtin(fn, args, unbounded);
}

base::Result<Value> apply_builtin(Builtin fn, std::span<const Value> args,
                                  BuiltinContext& context) {
  // Must stay ahead of the switch: the cases below index `args` without looking at its size.
  const BuiltinArity arity = builtin_arity(fn);
  if (!arity.accepts(args.size())) {
    return base::Error{
        failure_text::arg_count(builtin_name(fn), arity.count, args.size(), arity.variadic)};
  }
  switch (fn) {
    case Builtin::And:
    case Builtin::Or:
      break;  // run by the evaluator
    case Builtin::Not:
      return Value::boolean(!args[0].truth());
    case Builtin::Call:
      // Both outcomes of call are errors; they differ only in whether the argument is absent or
      // has a type to name.
      if (args[0].is_absent()) return call_error(fn, "call of nil");
      return call_error(fn, "non-function of type " + args[0].type_name());
    case Builtin::Len: {
      base::Result<Value> n = length_of(args[0]);
      if (!n) return call_error(fn, n.error().text);
      return n;
    }
    case Builtin::Index: {
      base::Result<Value> v = index_of(args);
      if (!v) return call_error(fn, v.error().text);
      return v;
    }
    case Builtin::Slice: {
      base::Result<Value> v = slice_of(args);
      if (!v) return call_error(fn, v.error().text);
      return v;
    }
    case Builtin::Html:
      return escaped<append_html_escaped>(args, context);
    case Builtin::Js:
      return escaped<append_js_escaped>(args, context);
    case Builtin::Urlquery:
      return escaped<append_urlquery_escaped>(args, context);
    case Builtin::Print: {
      TextBuilder out = builder_for(context);
      format_print(out, args);
      return finish(out, context);
    }
    case Builtin::Println: {
      TextBuilder out = builder_for(context);
      format_println(out, args);
      return finish(out, context);
    }
    case Builtin::Printf:
      return printf_of(args, context);
    case Builtin::Eq:
    case Builtin::Ne:
    case Builtin::Lt:
    case Builtin::Le:
    case Builtin::Gt:
    case Builtin::Ge:
      return compare(fn, args);
  }
  // Reached by and and or, which leave the switch without a result.
  return call_error(fn, "not a function of values");
}

}  // namespace tmpl::detail
