// The statements of a body: actions, if and with with their arms, ranges,
// calls of sub-templates, break and continue. Each construct keeps the
// ways out of its arms (or passes) and joins them where it ends.
#include <optional>
#include <string>
#include <utility>

#include "tmpl/detail/check_pass.h"
#include "tmpl/detail/checker.h"
#include "tmpl/detail/failure_texts.h"
#include "tmpl/detail/format.h"

namespace tmpl::detail {
namespace {

// How a range's error shows a value that is not a list: as the rendering
// shows it, for a constant; else by its type. None when neither is known.
std::optional<std::string> shown(const Shape& part) {
  std::optional<Value> value;
  if (part.only(Kind::Int) && part.int_value) value = Value::integer(*part.int_value);
  if (part.only(Kind::Bool) && part.bool_value) value = Value::boolean(*part.bool_value);
  if (part.only(Kind::Float) && part.float_value) value = Value::real(*part.float_value);
  if (part.only(Kind::Text) && part.text_value) value = Value::text(*part.text_value);
  if (value) {
    std::string text;
    show_value(text, *value);
    return text;
  }
  const std::optional<Kind> kind = part.single_kind();
  if (!kind) return std::nullopt;
  const std::optional<std::string> name = part.type_name(*kind);
  if (name) return "a value of type " + *name;
  return std::nullopt;
}

}  // namespace

void CheckPass::action_begin(const CheckStep& step) {
  note_action(step.a, step.b);
  last_value_ = Shape::unknown();
}

void CheckPass::action_end() {
  if (last_declares_ || !last_value_.only(Kind::Absent)) return;
  warn(last_command_pos_, Element::Kind::Command, Check::NoValue,
       root_dot_.only(Kind::Absent)
           ? "prints <no value>: the template is called without a value, so its dot is absent"
           : "prints <no value>: the value here is always absent");
}

void CheckPass::construct_begin(const CheckStep& step) {
  Construct construct;
  construct.is_range = step.kind == CheckEvent::Range;
  construct.outer_dot = dot_;
  construct.mark = construct.arm_mark = trail_.size();
  construct.visible = step.b;
  construct.first_slot = step.c;
  construct.loop = current_loop();
  constructs_.push_back(std::move(construct));
  note_action(step.a, step.b);
  last_value_ = Shape::unknown();
}

std::uint32_t CheckPass::current_loop() const {
  if (constructs_.empty()) return kNoIndex;
  const Construct& inner = constructs_.back();
  if (inner.is_range && inner.in_body && !inner.in_else) {
    return static_cast<std::uint32_t>(constructs_.size() - 1);
  }
  return inner.loop;
}

// ---- if and with ----

void CheckPass::end_arm(Construct& branch) {
  if (branch.arm_reachable) branch.paths.push_back(capture(branch.mark, branch.first_slot));
  undo(branch.arm_mark);
  dot_ = branch.outer_dot;
}

void CheckPass::arm_begin(const CheckStep& step) {
  Construct& branch = constructs_.back();
  end_arm(branch);
  set_dead(branch.dead, !branch.rest_reachable);
  note_action(step.a, step.b);
  last_value_ = Shape::unknown();
}

void CheckPass::arm_body(bool is_with, bool followed) {
  Construct& branch = constructs_.back();
  const Shape value = last_value_;
  const bool reachable = branch.rest_reachable && value.may_be_truthy();
  if (value.never_empty() && (!is_with || followed)) {
    const std::string type = value.type_name(value.only(Kind::Record) ? Kind::Record : Kind::List)
                                 .value_or(std::string(kind_name(Kind::Record)));
    warn(last_command_pos_, Element::Kind::Command, Check::AlwaysTrue,
         value.only(Kind::Record)
             ? "condition is always true: a record (" + type + ") is never empty"
             : "condition is always true: the list (" + type + ") always holds " +
                   std::to_string(value.list_length) +
                   (value.list_length == 1 ? " item" : " items"));
  }
  if (is_with) {
    dot_ = reachable ? value.truthy() : Shape::unknown();
    if (dot_.empty()) dot_ = Shape::unknown();
  }
  branch.arm_reachable = reachable;
  branch.rest_reachable = branch.rest_reachable && value.may_be_falsy();
  branch.arm_mark = trail_.size();
  set_dead(branch.dead, !reachable);
}

void CheckPass::branch_else(const CheckStep& step) {
  Construct& branch = constructs_.back();
  end_arm(branch);
  branch.has_else = true;
  branch.arm_reachable = branch.rest_reachable;
  branch.arm_mark = trail_.size();
  set_dead(branch.dead, !branch.arm_reachable);
  note_action(step.a, step.b);
}

void CheckPass::branch_end(const CheckStep& step) {
  Construct& branch = constructs_.back();
  end_arm(branch);
  if (!branch.has_else && branch.rest_reachable) {
    branch.paths.push_back(capture(branch.mark, branch.first_slot));
  }
  set_dead(branch.dead, false);
  finish_construct(step.c);
}

// The ways out of the construct on top meet; its own slots are unset again
// by undoing everything it wrote (they were unset where it began).
void CheckPass::finish_construct(std::uint32_t span) {
  Construct construct = std::move(constructs_.back());
  constructs_.pop_back();
  undo(construct.mark);
  merge(construct.paths, false);
  dot_ = construct.outer_dot;
  note_action(span, construct.visible);
}

// ---- range ----

// The range's pipeline has its value: it must be a list (or absent), and
// its variables take it, as its else branch sees them.
void CheckPass::range_pipeline(Pipe& pipe) {
  Construct& range = constructs_.back();
  Verdict verdict;
  for (const Kind kind : kKindsInOrder) {
    if (!pipe.value.may(kind)) continue;
    if (kind == Kind::Absent || kind == Kind::List) {
      verdict.ok();
      continue;
    }
    const std::optional<std::string> value = shown(pipe.value.part(kind));
    if (value) {
      verdict.fail(Check::Range, failure_text::range_over(*value));
    } else {
      verdict.fail_unnamed(Check::Range);
    }
  }
  report(pipe.last_command, Element::Kind::Command, verdict);
  range.over = pipe.value;
  range.first_decl = pipe.first_decl;
  range.decl_count = pipe.decl_count;
  bind(pipe.first_decl, pipe.decl_count, pipe.value);
}

// The passes: taken once for all of them, with what they assign to slots
// outside the body taken as unknown from the start.
void CheckPass::range_body(const CheckStep& step) {
  Construct& range = constructs_.back();
  const Shape& over = range.over;
  range.may_run = over.may(Kind::List) && over.list_length != 0;
  range.may_skip = over.may(Kind::Absent) || (over.may(Kind::List) && over.list_length <= 0);
  range.arm_mark = trail_.size();
  range.in_body = true;
  for (std::uint32_t i = step.b; i < step.c; ++i) {
    const std::uint32_t slot = tmpl_.assigned[i];
    if (slots_[slot].defined != Defined::Unset) {
      set_slot(slot, SlotState{slots_[slot].defined, Shape::unknown()});
    }
  }
  Shape item = over.item();
  if (item.empty()) item = Shape::unknown();
  if (range.decl_count > 0) {
    const CheckDecl* decls = tmpl_.decls.data() + range.first_decl;
    const Shape position = Shape::of(Kind::Int);
    for (std::uint32_t i = 0; i < range.decl_count; ++i) {
      bind_one(decls[i], range.decl_count == 2 && i == 0 ? position : item, false);
    }
  }
  dot_ = range.may_run ? item : Shape::unknown();
  set_dead(range.dead, !range.may_run);
}

void CheckPass::range_else(const CheckStep& step) {
  Construct& range = constructs_.back();
  if (range.may_run) range.paths.push_back(capture(range.mark, range.first_slot));
  undo(range.arm_mark);
  dot_ = range.outer_dot;
  range.in_else = true;
  set_dead(range.dead, !range.may_skip);
  note_action(step.a, step.b);
}

void CheckPass::range_end(const CheckStep& step) {
  Construct& range = constructs_.back();
  if (range.in_else) {
    if (range.may_skip) range.paths.push_back(capture(range.mark, range.first_slot));
  } else {
    if (range.in_body && range.may_run) {
      range.paths.push_back(capture(range.mark, range.first_slot));
    }
    undo(range.arm_mark);
    if (range.may_skip) range.paths.push_back(capture(range.mark, range.first_slot));
  }
  for (Capture& broken : range.breaks) range.paths.push_back(std::move(broken));
  set_dead(range.dead, false);
  finish_construct(step.c);
}

// Both leave the pass where they stand, and so may end the range: with
// break at once, with continue when it was the last pass.
void CheckPass::loop_control(const CheckStep& step) {
  note_action(step.a, step.b);
  const std::uint32_t loop = current_loop();
  if (loop == kNoIndex) return;
  Construct& range = constructs_[loop];
  range.breaks.push_back(capture(range.mark, range.first_slot));
}

// ---- calls ----

void CheckPass::call_begin(const CheckStep& step) {
  call_pos_ = step.pos;
  call_ = step.a;
  note_action(step.b, step.c);
  last_value_ = Shape::unknown();
}

void CheckPass::call_end(std::uint8_t flag) {
  if (flag == kUnfinishedCall) return;
  const Shape dot = flag != 0 ? last_value_ : Shape::of(Kind::Absent);
  const std::string& name = tmpl_.calls[call_].name;
  auto it = tmpl_.kept.find(name);
  if (it == tmpl_.kept.end()) {
    Verdict verdict;
    verdict.fail(Check::Template, failure_text::no_template(name));
    report(call_pos_, Element::Kind::Action, verdict);
    return;
  }
  sink_.call(call_pos_, it->second, dot.for_call(), dead_ == 0);
}

}  // namespace tmpl::detail
