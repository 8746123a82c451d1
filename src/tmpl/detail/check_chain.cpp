// Chains of names (.A.B, $x.A, (pipeline).A): each name read from every
// kind its receiver may have, fields and methods of records, the nearest
// name to a misspelt one, and what the chain gives.
#include <algorithm>
#include <string>
#include <vector>

#include "tmpl/detail/check_pass.h"
#include "tmpl/detail/failure_texts.h"

namespace tmpl::detail {
namespace {

// Where the name whose dot is at `at` of `steps` ends: at the next dot.
std::size_t name_end(std::string_view steps, std::size_t at) {
  std::size_t end = at + 1;
  while (end < steps.size() && steps[end] != '.') ++end;
  return end;
}

// A name read from a value of `kind`, which is no record: it fails.
void fail_not_record(Verdict& verdict, const Shape& part, Kind kind, std::string_view name) {
  const std::optional<std::string> type = part.type_name(kind);
  if (type) {
    verdict.fail(Check::Field, failure_text::no_field(name, *type));
  } else {
    verdict.fail_unnamed(Check::Field);
  }
}

// Edits that turn `a` into `b`, letters compared without case.
std::size_t distance(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t replace = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, replace});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The field or method of `type` nearest to `name`, when one is near.
std::string nearest_member(const RecordType& type, std::string_view name) {
  std::string best;
  std::size_t best_distance = std::max<std::size_t>(1, name.size() / 3) + 1;
  auto consider = [&](const std::string& member) {
    const std::size_t d = distance(name, member);
    if (d < best_distance) {
      best_distance = d;
      best = member;
    }
  };
  for (const std::string& field : type.fields) consider(field);
  for (const Method& method : type.methods) consider(method.name);
  return best;
}

}  // namespace

// The names of a chain, from a value of `from`, the last one called with
// `given` arguments when `called`.
CheckPass::Chain CheckPass::chain(const Shape& from, std::uint32_t steps_at,
                                  std::uint32_t steps_length, std::uint32_t count,
                                  std::uint32_t pos, bool called, std::size_t given) {
  ChainWalk walk{called, given, pos};
  const std::string_view steps = text_at(steps_at, steps_length);
  Shape current = from;
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < count && !current.empty(); ++i) {
    const bool last = i + 1 == count;
    const std::size_t end = last ? steps.size() : name_end(steps, at);
    const std::string_view name = steps.substr(at + 1, end - at - 1);
    if (current.may(Kind::Absent)) walk.out.absent = true;
    const Shape next = read_name(walk, current, name, last && called);
    if (sink_.analysing()) {
      sink_.name(steps_at + static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end - at),
                 current, next);
    }
    current = next;
    at = end;
  }
  Chain& out = walk.out;
  if (out.absent || out.reaches_call || (!called && !current.empty())) walk.verdict.ok();
  out.value = called ? Shape::unknown() : current;
  if (!called && out.absent) out.value = join(out.value, Shape::of(Kind::Absent));
  if (out.value.empty()) out.value = Shape::unknown();
  report(pos, Element::Kind::Operand, walk.verdict, std::move(walk.suggestion),
         std::move(walk.hint));
  return out;
}

Shape CheckPass::read_name(ChainWalk& walk, const Shape& current, std::string_view name,
                           bool is_called) {
  Shape next;
  for (const Kind kind : kKindsInOrder) {
    if (kind == Kind::Absent || !current.may(kind)) continue;
    const Shape part = current.part(kind);
    if (kind != Kind::Record) {
      fail_not_record(walk.verdict, part, kind, name);
    } else if (part.record == nullptr) {
      // A record of a type the checks do not know: anything may be there.
      walk.verdict.unknown(Check::Field);
      walk.verdict.unknown(Check::Arguments);
      next = join(next, Shape::unknown());
      if (is_called) walk.out.method_unknown = true;
    } else {
      next = join(next, read_member(walk, part, name, is_called));
    }
  }
  return next;
}

// `name` of a record of a known type: a field, a method, or neither.
Shape CheckPass::read_member(ChainWalk& walk, const Shape& record, std::string_view name,
                             bool is_called) {
  const RecordType& type = *record.record;
  const int field = type.field_index(name);
  if (field >= 0) {
    warn_if_always_empty(record, name, walk.pos);
    if (is_called) {
      walk.verdict.fail(Check::Arguments, failure_text::not_a_method(name));
      return Shape::none();
    }
    return Shape::of_field(type, static_cast<std::size_t>(field));
  }
  if (const Method* method = type.method(name)) return read_method(walk, *method, is_called);
  missing_member(walk, type, name);
  return Shape::none();
}

// A method, called with the command's arguments or with none: it must be
// given as many as it takes. Called, it gives its result when the command
// ends.
Shape CheckPass::read_method(ChainWalk& walk, const Method& method, bool is_called) {
  const std::size_t wanted = method.params.size();
  const std::size_t given = is_called ? walk.given : 0;
  if (given != wanted) {
    walk.verdict.fail(Check::Arguments, failure_text::arg_count(method.name, wanted, given));
    return Shape::none();
  }
  if (!is_called) return Shape::of_result(method);
  walk.out.method = &method;
  walk.out.reaches_call = true;
  return Shape::none();
}

// A name that the record does not have: the nearest one it has, and a hint
// when $ has it.
void CheckPass::missing_member(ChainWalk& walk, const RecordType& type, std::string_view name) {
  walk.verdict.fail(Check::Field, failure_text::no_field(name, type.name));
  walk.suggestion = nearest_member(type, name);
  std::string hint = dollar_hint(type, name);
  if (!hint.empty()) walk.hint = std::move(hint);
}

// How to reach `name` through $, when $ is a record of another type that
// has it; empty otherwise.
std::string CheckPass::dollar_hint(const RecordType& type, std::string_view name) const {
  const SlotState& dollar = slots_[0];
  if (dollar.defined != Defined::Set || !dollar.shape.only(Kind::Record)) return {};
  const RecordType* root = dollar.shape.record;
  if (root == nullptr || root == &type) return {};
  if (root->field_index(name) < 0 && root->method(name) == nullptr) return {};
  return std::string(name) + " belongs to " + root->name + ": reach it through $, as $." +
         std::string(name);
}

// A field that the record's own field says is always empty in its values.
void CheckPass::warn_if_always_empty(const Shape& record, std::string_view name,
                                     std::uint32_t pos) {
  const FieldType* origin = record.origin;
  if (origin == nullptr || record.origin_name == nullptr) return;
  const std::vector<std::string>& empty = origin->always_empty;
  if (std::find(empty.begin(), empty.end(), name) == empty.end()) return;
  warn(pos, Element::Kind::Operand, Check::AlwaysEmpty,
       std::string(name) + " is always empty in " +
           (origin->kind.kind == Kind::List ? "the items of " : "") + *record.origin_name);
}

}  // namespace tmpl::detail
