/*
 * Works out, from the shapes of the arguments, what a built-in call can give and how it can fail,
 * without calling the function. A shape may stand for several kinds at once, so the checks split
 * it into parts of one kind, judge them one by one, gather successes and failures in a Verdict and
 * join what the surviving parts give. check_builtin() tests the argument count first, and the
 * helpers it picks index into the arguments on the strength of that. printf_fault() takes another
 * way: it makes sample values, formats them for real and looks for an error marker in the output.
 */
#include "tmpl/detail/check_builtins.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tmpl/detail/compare.h"
#include "tmpl/detail/failure_texts.h"
#include "tmpl/detail/printf.h"

namespace tmpl::detail {
namespace {

// printf's output is looked at up to here for its markers.
constexpr std::size_t kPrintfSampleBytes = std::size_t{64} << 10;

// The parts of `shape`, one per kind it may have.
std::vector<Shape> parts(const Shape& shape) {
  // A shape with no kind gives no parts, so the loops of the callers then add nothing to the
  // verdict or the result.
  std::vector<Shape> out;
  for (const Kind kind : kKindsInOrder) {
    if (shape.may(kind)) out.push_back(shape.part(kind));
  }
  return out;
}

// Meant for shapes that come from parts(). Where single_kind() gives nothing the answer is Absent,
// which a caller cannot tell from a value that really is absent.
Kind kind_of(const Shape& part) {
  return part.single_kind().value_or(Kind::Absent);
}

// What the failures of `fn` begin with: "error calling FN: ".
std::string prefix(Builtin fn) {
  return failure_text::call_failure(builtin_name(fn), "");
}

// The number of items (a list) or bytes (a text constant), when known.
std::optional<std::int64_t> length_of(const Shape& part) {
  // Text counts in bytes, not characters. An empty optional means that the length is not known,
  // which differs from a length of 0.
  if (part.only(Kind::Text) && part.text_value.has_value()) {
    return static_cast<std::int64_t>(part.text_value->size());
  }
  // A negative list_length stands for a length not known; slice_check() stores -1 for that.
  if (part.only(Kind::List) && part.list_length >= 0) return part.list_length;
  return std::nullopt;
}

// A failure, after `what`, that names the type of `part`.
void fail_naming(Verdict& verdict, Check check, const std::string& what,
                 std::string (*describe)(std::string_view type), const Shape& part) {
  // The text of the failure needs the type's name. Where the shape cannot give it, the failure
  // still counts, but without a text.
  const std::optional<std::string> name = part.type_name(kind_of(part));
  if (name) {
    verdict.fail(check, what + describe(*name));
  } else {
    verdict.fail_unnamed(check);
  }
}

// An item that may be a list or absent adds one success and one failure, and the result holds the
// length of the list part alone. The result stays empty when no part has a length.
Shape length_check(const Shape& item, Verdict& verdict) {
  const std::string what = prefix(Builtin::Len);
  Shape result;
  for (const Shape& part : parts(item)) {
    const Kind kind = kind_of(part);
    if (kind == Kind::Text || kind == Kind::List) {
      verdict.ok();
      Shape length = Shape::of(Kind::Int);
      // For the constant "abc" the result is an Int known to be 3, which a later index or slice
      // can test against its bounds.
      length.int_value = length_of(part);
      result = join(result, length);
    } else if (kind == Kind::Absent) {
      verdict.fail(Check::Len, what + std::string(failure_text::kLenOfNil));
    } else {
      fail_naming(verdict, Check::Len, what, failure_text::len_of_type, part);
    }
  }
  return result;
}

// A position for index or slice among [0, last], as position_of() in
// builtins.cpp reads it: the valid part of `index`, with its failures in
// `verdict`. False when no way goes on.
bool position_check(const Shape& index, std::optional<std::int64_t> last, Check check,
                    const std::string& what, Verdict& verdict, std::optional<std::int64_t>& value) {
  // True with an empty `value` means that the index may be valid but its position is not known, so
  // callers must test `value` before they use it.
  bool goes_on = false;
  // slice_check() passes in a bound preset to its default. An index that is given but not known
  // must not leave that default standing.
  value.reset();
  for (const Shape& part : parts(index)) {
    const Kind kind = kind_of(part);
    if (kind == Kind::Absent) {
      verdict.fail(check, what + std::string(failure_text::kIndexWithNil));
      continue;
    }
    if (kind != Kind::Int && kind != Kind::Byte) {
      fail_naming(verdict, check, what, failure_text::index_with_type, part);
      continue;
    }
    // A constant counts only when Int is the one kind the index may have. With other kinds
    // possible, or for a Byte, the position is taken as unknown.
    if (kind == Kind::Int && part.int_value.has_value() && index.only(Kind::Int)) {
      const std::int64_t x = *part.int_value;
      const std::string out_of_range = what + failure_text::index_out_of_range(x);
      // `last` is inclusive. For a list of 3 items index_check() passes 2, so position 3 fails,
      // while slice_check() passes 3, so position 3 is accepted. A negative position fails even
      // when the length is unknown.
      if (x < 0 || (last && x > *last)) {
        verdict.fail(check, out_of_range);
        continue;
      }
      // Without a length, a position of 0 or more may still be too large, so the failure is
      // recorded as possible and the position is kept.
      if (!last) verdict.maybe(check, out_of_range);
      value = x;
    } else {
      verdict.unknown(check);
    }
    goes_on = true;
  }
  return goes_on;
}

// A way that fails at one position ends there; the others go on to the
// next, and the call succeeds when one gets through them all.
Shape index_check(std::span<const Shape> args, Verdict& verdict) {
  // `item` holds what the indexes so far gave and `next` gathers what the current one gives. With
  // a list of lists and two indexes, the first round leaves the inner list and the second leaves
  // its item.
  const std::string what = prefix(Builtin::Index);
  Shape item = args[0];
  if (args.size() == 1) {
    // With no index the item itself is the result, less its absent part, which fails.
    if (item.may(Kind::Absent))
      verdict.fail(Check::Index, what + std::string(failure_text::kIndexOfNil));
    if (!item.present().empty()) verdict.ok();
    return item.present();
  }
  for (const Shape& index : args.subspan(1)) {
    Shape next;
    for (const Shape& part : parts(item)) {
      const Kind kind = kind_of(part);
      if (kind == Kind::Absent) {
        verdict.fail(Check::Index, what + std::string(failure_text::kIndexOfNil));
        continue;
      }
      if (kind != Kind::Text && kind != Kind::List) {
        fail_naming(verdict, Check::Index, what, failure_text::index_item_of_type, part);
        continue;
      }
      const std::optional<std::int64_t> length = length_of(part);
      std::optional<std::int64_t> last;
      // An empty list gives a last position of -1, so even the constant index 0 fails, as 0 > -1.
      if (length) last = *length - 1;
      std::optional<std::int64_t> at;
      if (!position_check(index, last, Check::Index, what, verdict, at)) continue;
      next = join(next, kind == Kind::Text ? Shape::of(Kind::Byte) : part.item());
    }
    // No part got past this index: the empty shape goes back before ok() is reached, so the
    // verdict is left without a success.
    if (next.empty()) return next;
    item = next;
  }
  // Success is noted once, after the last index, because a part that passes one index can still
  // fail at the next.
  verdict.ok();
  return item;
}

Shape slice_check(std::span<const Shape> args, Verdict& verdict) {
  const std::string what = prefix(Builtin::Slice);
  const std::span<const Shape> indexes = args.subspan(1);
  Shape result;
  for (const Shape& part : parts(args[0])) {
    const Kind kind = kind_of(part);
    if (kind == Kind::Absent) {
      verdict.fail(Check::Slice, what + std::string(failure_text::kSliceOfNil));
      continue;
    }
    if (indexes.size() > 3) {
      verdict.uncovered();
      continue;
    }
    if (kind != Kind::Text && kind != Kind::List) {
      fail_naming(verdict, Check::Slice, what, failure_text::slice_item_of_type, part);
      continue;
    }
    // Three indexes are for lists; a text takes two at most.
    if (kind == Kind::Text && indexes.size() == 3) {
      verdict.fail(Check::Slice, what + std::string(failure_text::kThreeIndexText));
      continue;
    }
    const std::optional<std::int64_t> length = length_of(part);
    // Start, end and a third bound, at their defaults. For the constant "hello" and the single
    // index 2 they become 2, 5, 5. Where the length is unknown, the last two stay empty.
    std::array<std::optional<std::int64_t>, 3> bounds{0, length, length};
    bool goes_on = true;
    for (std::size_t i = 0; i < indexes.size() && goes_on; ++i) {
      goes_on = position_check(indexes[i], length, Check::Slice, what, verdict, bounds[i]);
    }
    // Neighbouring bounds must not decrease. The max() with 2 makes start and end be compared even
    // when fewer than two indexes are given; three indexes add the second pair. On a list of 4,
    // the indexes 3 and 1 each pass alone and fail here.
    for (std::size_t i = 0; goes_on && i + 1 < std::max<std::size_t>(indexes.size(), 2); ++i) {
      if (bounds[i] && bounds[i + 1]) {
        if (*bounds[i] > *bounds[i + 1]) {
          verdict.fail(Check::Slice,
                       what + failure_text::invalid_slice_index(*bounds[i], *bounds[i + 1]));
          goes_on = false;
        }
      } else {
        verdict.unknown(Check::Slice);
      }
    }
    if (!goes_on) continue;
    verdict.ok();
    Shape cut = part;
    // The constant no longer matches the cut text, and a later length_of() would count its bytes.
    cut.text_value.reset();
    if (kind == Kind::List) {
      // From 1 to 3 leaves 2 items; when either end is unknown, so is the length.
      cut.list_length = bounds[0] && bounds[1] ? *bounds[1] - *bounds[0] : -1;
    }
    result = join(result, cut);
  }
  return result;
}

// The record type whose list field makes records of `type` non-comparable
// (the first met, fields in order, as equal_records() meets it), or none.
// `known` turns false when a field is not described.
const RecordType* list_holder(const RecordType& type, bool& known,
                              std::vector<const RecordType*>& seen) {
  // Ends the recursion for types that contain themselves. Skipping a type met before loses
  // nothing: had its earlier visit found a holder or an undescribed field, the whole search would
  // have ended there.
  if (std::find(seen.begin(), seen.end(), &type) != seen.end()) return nullptr;
  seen.push_back(&type);
  for (std::size_t i = 0; i < type.fields.size(); ++i) {
    const FieldType* field = type.field_type(i);
    if (field == nullptr) {
      // A list might sit in this field, ahead of any holder found later, so the search stops.
      // Callers must read null together with `known`: null alone does not mean comparable.
      known = false;
      return nullptr;
    }
    // The result is the record that directly has the list: for a record A whose first list lies
    // inside its field of type B, it is B.
    if (field->kind.kind == Kind::List) return &type;
    if (field->kind.kind == Kind::Record && field->kind.record != nullptr) {
      if (const RecordType* holder = list_holder(*field->kind.record, known, seen)) return holder;
      if (!known) return nullptr;
    }
  }
  return nullptr;
}

// eq's comparison of one part of its first argument with one of another.
void equal_check(const Shape& a, const Shape& b, const std::string& what, Verdict& verdict) {
  // The order of the tests decides which failure is reported. An absent side passes before kinds
  // are looked at, even against a list, and a list against something of another class is reported
  // as incompatible, not as non-comparable.
  const Kind ka = kind_of(a);
  const Kind kb = kind_of(b);
  if (ka == Kind::Absent || kb == Kind::Absent) {
    verdict.ok();
    return;
  }
  if (compare_class(ka) != compare_class(kb)) {
    verdict.fail(Check::Comparison, what + std::string(failure_text::kIncompatibleComparison));
    return;
  }
  if (ka == Kind::List) {
    fail_naming(verdict, Check::Comparison, what, failure_text::non_comparable, a);
    return;
  }
  if (ka != Kind::Record) {
    verdict.ok();
    return;
  }
  if (a.record == nullptr || b.record == nullptr) {
    verdict.unknown(Check::Comparison);
    return;
  }
  // Record types are told apart by address, so two descriptions with the same name still count as
  // different. Past this test both sides share one type, and one search of its fields is enough.
  if (a.record != b.record) {
    verdict.fail(Check::Comparison, what + std::string(failure_text::kIncompatibleComparison));
    return;
  }
  bool known = true;
  std::vector<const RecordType*> seen;
  const RecordType* holder = list_holder(*a.record, known, seen);
  if (holder != nullptr) {
    verdict.fail(Check::Comparison, what + failure_text::non_comparable(holder->name));
  } else if (known) {
    verdict.ok();
  } else {
    verdict.unknown(Check::Comparison);
  }
}

// Each kind of `a` meets each kind of `b`: 2 kinds against 3 make six comparisons, all added to
// the same verdict.
void equal_pairs(const Shape& a, const Shape& b, const std::string& what, Verdict& verdict) {
  for (const Shape& pa : parts(a)) {
    for (const Shape& pb : parts(b)) equal_check(pa, pb, what, verdict);
  }
}

void order_pairs(const Shape& a, const Shape& b, const std::string& what, Verdict& verdict) {
  for (const Shape& pa : parts(a)) {
    for (const Shape& pb : parts(b)) {
      const CompareClass ca = compare_class(kind_of(pa));
      const CompareClass cb = compare_class(kind_of(pb));
      // Both sides must have an order before a difference of class is reported. Absent values get
      // no exemption here, unlike in equal_check().
      if (!orderable(ca) || !orderable(cb)) {
        verdict.fail(Check::Comparison, what + std::string(failure_text::kInvalidComparison));
      } else if (ca != cb) {
        verdict.fail(Check::Comparison, what + std::string(failure_text::kIncompatibleComparison));
      } else {
        verdict.ok();
      }
    }
  }
}

Shape comparison_check(Builtin fn, std::span<const Shape> args, Verdict& verdict) {
  const std::string what = prefix(fn);
  if (fn == Builtin::Eq || fn == Builtin::Ne) {
    if (args.size() < 2) {
      verdict.uncovered();
      return Shape::unknown();
    }
    equal_pairs(args[0], args[1], what, verdict);
    // Later arguments are compared only while none was equal yet.
    if (verdict.may_succeed()) {
      for (const Shape& other : args.subspan(2)) {
        // A separate verdict keeps these failures from counting as certain: in eq x 1 y, a
        // mismatch of x and y matters only if x was not equal to 1, so it is weakened to unknown.
        Verdict later;
        equal_pairs(args[0], other, what, later);
        if (later.may_fail()) verdict.unknown(Check::Comparison);
      }
    }
  } else {
    // There is no size test on this branch; reading args[1] relies on the arity test in
    // check_builtin().
    order_pairs(args[0], args[1], what, verdict);
  }
  return Shape::of(Kind::Bool);
}

// A value of `part`'s kind that printf may be given, or none when the part
// does not tell enough.
std::optional<Value> sample_value(const Shape& part, int depth);

std::optional<Value> sample_record(const RecordType& type, int depth) {
  std::vector<Value> fields;
  for (std::size_t i = 0; i < type.fields.size(); ++i) {
    std::optional<Value> value;
    // The depth limit ends records that contain themselves: a record sampled at depth 4 gets empty
    // values for its fields. An undescribed field gets one too, so that positions still match the
    // type.
    if (type.field_type(i) != nullptr && depth < 4) {
      Shape shape = Shape::of_field(type, i);
      if (shape.only(Kind::List)) shape.list_length = 0;
      value = sample_value(shape, depth + 1);
    }
    fields.push_back(value.value_or(Value()));
  }
  base::Result<Value> record = Value::record(type, std::move(fields));
  if (!record) return std::nullopt;
  return std::move(record).value();
}

std::optional<Value> sample_value(const Shape& part, int depth) {
  switch (kind_of(part)) {
    case Kind::Absent:
      return Value();
    case Kind::Bool:
      return Value::boolean(part.bool_value.value_or(false));
    case Kind::Int:
      return Value::integer(part.int_value.value_or(0));
    case Kind::Byte:
      return Value::byte(0);
    case Kind::Float:
      return Value::real(part.float_value.value_or(0));
    case Kind::Text:
      return Value::text(part.text_value.value_or(std::string_view()));
    case Kind::List: {
      const std::optional<std::string> name = part.type_name(Kind::List);
      if (!name) return std::nullopt;
      // Drops the first two characters of the list's type name to leave that of its element, so
      // the name must have at least two.
      const std::string element = name->substr(2);
      return Value::list({}, element == "interface {}" ? std::string() : element);
    }
    case Kind::Record:
      if (part.record == nullptr) return std::nullopt;
      return sample_record(*part.record, depth);
  }
  return std::nullopt;
}

}  // namespace

BuiltinCheck check_builtin(Builtin fn, std::span<const Shape> args) {
  BuiltinCheck out;
  if (!builtin_arity(fn).accepts(args.size())) {
    out.verdict.uncovered();
    out.result = Shape::unknown();
    return out;
  }
  switch (fn) {
    case Builtin::And:
    case Builtin::Or:
      for (const Shape& arg : args) out.result = join(out.result, arg);
      out.verdict.ok();
      return out;
    case Builtin::Not:
      out.result = Shape::of(Kind::Bool);
      out.verdict.ok();
      return out;
    case Builtin::Call:
      // There are no function values: every call fails, in a way no check covers.
      out.verdict.uncovered();
      out.result = Shape::unknown();
      return out;
    case Builtin::Len:
      out.result = length_check(args[0], out.verdict);
      return out;
    case Builtin::Index:
      out.result = index_check(args, out.verdict);
      return out;
    case Builtin::Slice:
      out.result = slice_check(args, out.verdict);
      return out;
    case Builtin::Printf:
      // A format that may be something else than text adds an uncovered way, and the fall through
      // still records a success and a Text result.
      if (!args[0].only(Kind::Text)) out.verdict.uncovered();
      [[fallthrough]];
    case Builtin::Html:
    case Builtin::Js:
    case Builtin::Urlquery:
    case Builtin::Print:
    case Builtin::Println:
      out.result = Shape::of(Kind::Text);
      out.verdict.ok();
      return out;
    case Builtin::Eq:
    case Builtin::Ne:
    case Builtin::Lt:
    case Builtin::Le:
    case Builtin::Gt:
    case Builtin::Ge:
      out.result = comparison_check(fn, args, out.verdict);
      return out;
  }
  out.result = Shape::unknown();
  out.verdict.uncovered();
  return out;
}

// Gives an answer only when the format is a known constant and a sample could be made for each
// argument; one doubtful argument ends the search with an empty string.
std::string printf_fault(std::span<const Shape> args) {
  if (args.empty() || !args[0].only(Kind::Text) || !args[0].text_value.has_value()) return {};
  std::vector<Value> values;
  for (const Shape& arg : args.subspan(1)) {
    // With two possible kinds, a marker might appear for one and not for the other.
    if (!arg.single_kind()) return {};
    std::optional<Value> value = sample_value(arg, 0);
    if (!value) return {};
    values.push_back(std::move(*value));
  }
  // A '!' of the format itself, after a "%%", would read as a marker:
  // formatted as '?', it still makes the same directives.
  std::string format(*args[0].text_value);
  // The format "5%%!" would print as 5%! and look like a marker; as "5%%?" it prints 5%?.
  std::replace(format.begin(), format.end(), '!', '?');
  // Formatted within a bound, as widths may ask for a megabyte each: a
  // marker past it goes unseen.
  TextBuilder out(nullptr, kPrintfSampleBytes, nullptr);
  format_printf(out, format, values);
  const std::string_view formatted = out.view();
  const std::size_t marker = formatted.find("%!");
  if (marker == std::string_view::npos) return {};
  constexpr std::size_t kShown = 60;
  // The marker runs through its closing parenthesis: in "id=%!d(x) end" it starts at 3, the
  // parenthesis is at 8, and six bytes are returned. Without one it runs to the end of the output,
  // cut to kShown bytes.
  const std::size_t close = formatted.find(')', marker);
  const std::size_t end = close == std::string_view::npos ? formatted.size() : close + 1;
  return std::string(formatted.substr(marker, std::min(end - marker, kShown)));
}

}  // namespace tmpl::detail
