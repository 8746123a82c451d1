#include "tmpl/detail/check_pass.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "tmpl/detail/check_builtins.h"
#include "tmpl/detail/checker.h"
#include "tmpl/detail/escape.h"
#include "tmpl/detail/format.h"

namespace tmpl::detail {
namespace {

constexpr std::array<Kind, 8> kKinds = {Kind::Absent, Kind::Bool, Kind::Int,  Kind::Byte,
                                        Kind::Float,  Kind::Text, Kind::List, Kind::Record};

// What a constant must be to stand for a parameter of `kind`.
std::string constant_kind_name(Kind kind) {
  switch (kind) {
    case Kind::Int:
    case Kind::Byte:
      return "integer";
    case Kind::Float:
      return "float";
    default:
      return std::string(kind_name(kind));
  }
}

// A method's result; unknown when not described.
Shape method_result(const Method& method) {
  if (method.result.kind == Kind::Absent) return Shape::unknown();
  return Shape::of_static(method.result);
}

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
  for (const Kind kind : kKinds) {
    if (!part.only(kind)) continue;
    const std::optional<std::string> name = part.type_name(kind);
    if (name) return "a value of type " + *name;
  }
  return std::nullopt;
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

}  // namespace

CheckPass::CheckPass(const CheckedTemplate& tmpl, const CheckBody& body, const Shape& dot,
                     PassSink& sink)
    : tmpl_(tmpl), body_(body), sink_(sink), dot_(dot), root_dot_(dot) {
  const std::size_t slots = std::max<std::size_t>(body.slots, 1);
  slots_.resize(slots);
  seen_.resize(slots, 0);
  place_.resize(slots, 0);
  slots_[0] = SlotState{Defined::Set, dot};  // $
}

void CheckPass::run() {
  for (const CheckStep& each : body_.steps) step(each);
  flush_reports();
}

void CheckPass::step(const CheckStep& step) {
  switch (step.kind) {
    case CheckEvent::Text:
      return;
    case CheckEvent::Action:
      note_action(step.a, step.b);
      last_value_ = Shape::unknown();
      return;
    case CheckEvent::ActionEnd:
      action_end();
      return;
    case CheckEvent::Branch:
    case CheckEvent::Range: {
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
      return;
    }
    case CheckEvent::Arm: {
      Construct& branch = constructs_.back();
      end_arm(branch);
      set_dead(branch.dead, !branch.rest_reachable);
      note_action(step.a, step.b);
      last_value_ = Shape::unknown();
      return;
    }
    case CheckEvent::ArmBody:
      arm_body(step.flag != 0, step.a != 0);
      return;
    case CheckEvent::BranchElse: {
      Construct& branch = constructs_.back();
      end_arm(branch);
      branch.has_else = true;
      branch.arm_reachable = branch.rest_reachable;
      branch.arm_mark = trail_.size();
      set_dead(branch.dead, !branch.arm_reachable);
      note_action(step.a, step.b);
      return;
    }
    case CheckEvent::BranchEnd: {
      Construct& branch = constructs_.back();
      end_arm(branch);
      if (!branch.has_else && branch.rest_reachable) {
        branch.paths.push_back(capture(branch.mark, branch.first_slot));
      }
      set_dead(branch.dead, false);
      finish_construct(step.c);
      return;
    }
    case CheckEvent::RangeBody:
      range_body(step);
      return;
    case CheckEvent::RangeElse: {
      Construct& range = constructs_.back();
      if (range.may_run) range.paths.push_back(capture(range.mark, range.first_slot));
      undo(range.arm_mark);
      dot_ = range.outer_dot;
      range.in_else = true;
      set_dead(range.dead, !range.may_skip);
      note_action(step.a, step.b);
      return;
    }
    case CheckEvent::RangeEnd: {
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
      return;
    }
    case CheckEvent::Call:
      call_pos_ = step.pos;
      call_name_ = step.a;
      note_action(step.b, step.c);
      last_value_ = Shape::unknown();
      return;
    case CheckEvent::CallEnd:
      call_end(step.flag);
      return;
    case CheckEvent::LoopControl:
      note_action(step.a, step.b);
      loop_control();
      return;
    case CheckEvent::Pipeline: {
      Pipe pipe;
      pipe.context = static_cast<PipeContext>(step.flag);
      pipe.first_decl = step.a;
      pipe.decl_count = step.b;
      pipes_.push_back(std::move(pipe));
      return;
    }
    case CheckEvent::PipelineEnd:
      pipeline_end();
      return;
    case CheckEvent::Command: {
      Pipe& pipe = pipes_.back();
      pipe.piped = pipe.has_value ? pipe.value : Shape::unknown();
      pipe.command = Command{};
      pipe.command.pos = step.pos;
      pipe.command.has_final = step.flag != 0;
      pipe.command.operands = step.a;
      return;
    }
    case CheckEvent::CommandEnd:
      command_end();
      return;
    case CheckEvent::Operand: {
      const CheckOperand& operand = tmpl_.operands[step.a];
      if (pipes_.back().command.seen == 0) {
        first_operand(operand);
      } else {
        argument(operand);
      }
      ++pipes_.back().command.seen;
      return;
    }
    case CheckEvent::Paren: {
      Command& command = pipes_.back().command;
      parens_.push_back(Paren{step.pos, step.flag != 0});
      if (step.flag != 0) {
        command.form = Form::Paren;
      } else {
        before_argument(command);
      }
      return;
    }
    case CheckEvent::ParenEnd:
      paren_end(step);
      return;
  }
}

void CheckPass::note_action(std::uint32_t span, std::uint32_t visible) {
  if (!sink_.analysing()) return;
  std::vector<PassSink::Visible> variables;
  std::unordered_set<std::uint32_t> names;
  bool more = false;
  const std::vector<CheckScopes::Entry>& entries = tmpl_.scopes.entries();
  for (std::uint32_t at = visible; at != CheckScopes::kNone; at = entries[at].prev) {
    if (!names.insert(entries[at].name).second) continue;
    if (variables.size() == kMaxShownVariables) {
      more = true;
      break;
    }
    variables.push_back(PassSink::Visible{
        at, read_variable(tmpl_.scopes.value_link(entries[at].link), 0, 0, false)});
  }
  sink_.action(span, dot_, variables, more);
}

// ---- statements ----

std::uint32_t CheckPass::current_loop() const {
  if (constructs_.empty()) return kNoIndex;
  const Construct& inner = constructs_.back();
  if (inner.is_range && inner.in_body && !inner.in_else) {
    return static_cast<std::uint32_t>(constructs_.size() - 1);
  }
  return inner.loop;
}

void CheckPass::end_arm(Construct& branch) {
  if (branch.arm_reachable) branch.paths.push_back(capture(branch.mark, branch.first_slot));
  undo(branch.arm_mark);
  dot_ = branch.outer_dot;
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

// The range's pipeline has its value: it must be a list (or absent), and
// its variables take it, as its else branch sees them.
void CheckPass::range_pipeline(Pipe& pipe) {
  Construct& range = constructs_.back();
  Verdict verdict;
  for (const Kind kind : kKinds) {
    if (!pipe.value.may(kind)) continue;
    if (kind == Kind::Absent || kind == Kind::List) {
      verdict.ok();
      continue;
    }
    const std::optional<std::string> value = shown(pipe.value.part(kind));
    if (value) {
      verdict.fail(Check::Range, "range can't iterate over " + *value);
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
      const Shape& value = range.decl_count == 2 && i == 0 ? position : item;
      if (decls[i].is_assign) {
        assign(decls[i], value, false);
      } else if (decls[i].link != CheckScopes::kNone) {
        set_slot(slot_of(decls[i].link), SlotState{Defined::Set, value});
      }
    }
  }
  dot_ = range.may_run ? item : Shape::unknown();
  set_dead(range.dead, !range.may_run);
}

// Both leave the pass where they stand, and so may end the range: with
// break at once, with continue when it was the last pass.
void CheckPass::loop_control() {
  const std::uint32_t loop = current_loop();
  if (loop == kNoIndex) return;
  Construct& range = constructs_[loop];
  range.breaks.push_back(capture(range.mark, range.first_slot));
}

void CheckPass::call_end(std::uint8_t flag) {
  if (flag == kUnfinishedCall) return;
  const Shape dot = flag != 0 ? last_value_ : Shape::of(Kind::Absent);
  const std::string& name = tmpl_.names[call_name_];
  auto it = tmpl_.kept.find(name);
  if (it == tmpl_.kept.end()) {
    Verdict verdict;
    std::string description = "no such template ";
    append_quoted(description, name);
    verdict.fail(Check::Template, std::move(description));
    report(call_pos_, Element::Kind::Action, verdict);
    return;
  }
  sink_.call(call_pos_, it->second, dot.for_call(), dead_ == 0);
}

void CheckPass::action_end() {
  if (last_declares_ || !last_value_.only(Kind::Absent)) return;
  warn(last_command_pos_, Element::Kind::Command, Check::NoValue,
       root_dot_.only(Kind::Absent)
           ? "prints <no value>: the template is called without a value, so its dot is absent"
           : "prints <no value>: the value here is always absent");
}

// ---- pipelines ----

void CheckPass::pipeline_end() {
  Pipe pipe = std::move(pipes_.back());
  pipes_.pop_back();
  if (!pipe.has_value) pipe.value = Shape::unknown();
  if (pipe.context == PipeContext::Range && !constructs_.empty() && constructs_.back().is_range &&
      !constructs_.back().in_body) {
    range_pipeline(pipe);
  } else {
    bind(pipe.first_decl, pipe.decl_count, pipe.value);
  }
  last_value_ = pipe.value;
  last_declares_ = pipe.decl_count > 0;
  last_command_pos_ = pipe.last_command;
  if (pipe.context == PipeContext::Parenthesized) paren_value_ = pipe.value;
  if (pipes_.empty()) flush_reports();
}

void CheckPass::command_end() {
  Pipe& pipe = pipes_.back();
  Command& command = pipe.command;
  Shape value = Shape::unknown();
  switch (command.form) {
    case Form::Start:
    case Form::Failed:
      break;
    case Form::Simple:
      if (command.has_final || command.operands > 1) break;  // given arguments: fails
      if (command.is_nil) {
        Verdict verdict;
        verdict.fail(Check::NilCommand, "nil is not a command");
        report(command.pos, Element::Kind::Token, verdict);
        break;
      }
      value = command.value;
      break;
    case Form::Paren:
      if (!command.has_final) value = command.value;
      break;
    case Form::Chain:
      if (!command.called) {
        value = command.value;
        break;
      }
      value = command.method_unknown ? Shape::unknown() : Shape::none();
      if (command.method != nullptr) {
        // The call, and its check of the piped value, does not run on the
        // ways that met an absent value.
        if (command.has_final) {
          parameter_check(pipe.piped, command.method->params.back(), command.pos, command.may_skip);
        }
        value = join(value, method_result(*command.method));
      }
      if (command.may_skip) {
        // The arguments ran only on the ways that got to the call.
        value = join(value, Shape::of(Kind::Absent));
        std::vector<Capture> called;
        if (command.reaches_call || command.method_unknown) {
          called.push_back(capture(command.skip_mark));
        }
        undo(command.skip_mark);
        merge(called, true);
      }
      break;
    case Form::Call:
      value = builtin(command);
      break;
    case Form::AndOr: {
      if (command.args.empty() && !command.has_final) break;  // fails: no arguments
      value = Shape::none();
      for (const Shape& arg : command.args) value = join(value, arg);
      if (command.has_final) value = join(value, pipe.piped);
      if (!command.args.empty()) {
        std::vector<Capture> paths = std::move(command.and_paths);
        if (command.and_reachable) paths.push_back(capture(command.and_mark));
        undo(command.and_mark);
        merge(paths, false);
      }
      break;
    }
  }
  set_dead(command.dead, false);
  if (value.empty()) value = Shape::unknown();
  pipe.value = value;
  pipe.has_value = true;
  pipe.last_command = command.pos;
}

void CheckPass::first_operand(const CheckOperand& operand) {
  Command& command = pipes_.back().command;
  switch (operand.type) {
    case Operand::Type::Field:
      command.form = Form::Chain;
      start_chain(command, dot_, operand.steps_at, operand.steps_length, operand.step_count,
                  operand.pos);
      return;
    case Operand::Type::Variable: {
      const Shape value = read_variable(operand.link, operand.pos, operand.length, true);
      if (operand.step_count > 0) {
        command.form = Form::Chain;
        start_chain(command, value, operand.steps_at, operand.steps_length, operand.step_count,
                    operand.pos);
      } else {
        command.form = Form::Simple;
        command.value = value;
      }
      return;
    }
    case Operand::Type::Identifier:
      if (operand.step_count > 0) {
        CheckOperand function = operand;
        function.step_count = 0;
        command.form = Form::Chain;
        start_chain(command, value_of(function), operand.steps_at, operand.steps_length,
                    operand.step_count, operand.pos);
        return;
      }
      command.fn = operand.fn;
      command.form =
          operand.fn == Builtin::And || operand.fn == Builtin::Or ? Form::AndOr : Form::Call;
      return;
    case Operand::Type::Nil:
      command.form = Form::Simple;
      command.is_nil = true;
      command.value = Shape::of(Kind::Absent);
      return;
    default:
      command.form = Form::Simple;
      command.value = value_of(operand);
      return;
  }
}

// A command's first operand is a chain: how its names turn out decides,
// before any argument runs, whether the arguments run at all.
void CheckPass::start_chain(Command& command, const Shape& from, std::uint32_t steps_at,
                            std::uint32_t steps_length, std::uint32_t count, std::uint32_t pos) {
  const bool called = command.operands > 1 || command.has_final;
  const std::size_t given = (command.operands - 1) + (command.has_final ? 1 : 0);
  const Chain result = chain(from, steps_at, steps_length, count, pos, called, given);
  command.called = called;
  if (!called) {
    command.value = result.value;
    return;
  }
  command.method = result.reaches_call ? result.method : nullptr;
  command.method_unknown = result.method_unknown;
  command.reaches_call = result.reaches_call;
  command.may_skip = result.absent;
  command.skip_mark = trail_.size();
  // A receiver that is always absent: the arguments never run.
  set_dead(command.dead, result.absent && !result.reaches_call && !result.method_unknown);
}

void CheckPass::before_argument(Command& command) {
  switch (command.form) {
    case Form::Simple:
    case Form::Paren:
      command.form = Form::Failed;  // arguments to a value that is no function
      return;
    case Form::AndOr: {
      if (command.args.empty()) return;
      // The argument before this one may decide, and end the command there;
      // or not, and this one runs.
      const Shape& before = command.args.back();
      const bool is_or = command.fn == Builtin::Or;
      const bool decides = is_or ? before.may_be_truthy() : before.may_be_falsy();
      const bool goes_on = is_or ? before.may_be_falsy() : before.may_be_truthy();
      if (command.and_reachable && decides) {
        command.and_paths.push_back(capture(command.and_mark));
      }
      command.and_reachable = command.and_reachable && goes_on;
      set_dead(command.dead, !command.and_reachable);
      return;
    }
    default:
      return;
  }
}

void CheckPass::take_argument(Command& command, const Shape& value, std::uint32_t pos) {
  if (command.form != Form::Call && command.form != Form::AndOr) return;
  command.args.push_back(value);
  command.arg_pos.push_back(pos);
  if (command.form == Form::AndOr && command.args.size() == 1) command.and_mark = trail_.size();
}

void CheckPass::argument(const CheckOperand& operand) {
  Command& command = pipes_.back().command;
  before_argument(command);
  if (command.form == Form::Chain && command.called) {
    method_argument(command, operand);
    return;
  }
  const Shape value = value_of(operand);
  take_argument(command, value, operand.pos);
}

void CheckPass::paren_end(const CheckStep& step) {
  const Paren paren = parens_.back();
  parens_.pop_back();
  Command& command = pipes_.back().command;
  Shape value = paren_value_;
  if (paren.first) {
    if (step.c > 0) {
      command.form = Form::Chain;
      start_chain(command, value, step.a, step.b, step.c, paren.pos);
    } else {
      command.value = value;
    }
  } else {
    if (step.c > 0) value = chain(value, step.a, step.b, step.c, paren.pos, false, 0).value;
    if (command.form == Form::Chain && command.called) {
      const std::uint32_t index = command.next_param++;
      if (command.method != nullptr && index < command.method->params.size()) {
        parameter_check(value, command.method->params[index], paren.pos);
      } else if (command.method_unknown) {
        sink_.may_fail(paren.pos, check_bit(Check::ArgumentType));
      }
    } else {
      take_argument(command, value, paren.pos);
    }
  }
  ++command.seen;
}

// An operand as an argument: its value.
Shape CheckPass::value_of(const CheckOperand& operand) {
  switch (operand.type) {
    case Operand::Type::Dot:
      return dot_;
    case Operand::Type::Nil:
      return Shape::of(Kind::Absent);
    case Operand::Type::Bool: {
      Shape shape = Shape::of(Kind::Bool);
      shape.bool_value = operand.bool_value;
      return shape;
    }
    case Operand::Type::Number: {
      if (operand.number.form == NumberLiteral::Form::Float) {
        Shape shape = Shape::of(Kind::Float);
        shape.float_value = operand.number.float_value;
        return shape;
      }
      Shape shape = Shape::of(Kind::Int);
      shape.int_value = operand.number.int_value;
      return shape;
    }
    case Operand::Type::String: {
      Shape shape = Shape::of(Kind::Text);
      shape.text_value =
          std::string_view(tmpl_.strings).substr(operand.text_at, operand.text_length);
      return shape;
    }
    case Operand::Type::Variable: {
      Shape value = read_variable(operand.link, operand.pos, operand.length, true);
      if (operand.step_count == 0) return value;
      return chain(value, operand.steps_at, operand.steps_length, operand.step_count, operand.pos,
                   false, 0)
          .value;
    }
    case Operand::Type::Field:
      return chain(dot_, operand.steps_at, operand.steps_length, operand.step_count, operand.pos,
                   false, 0)
          .value;
    case Operand::Type::Identifier: {
      if (operand.fn == Builtin::And || operand.fn == Builtin::Or) return Shape::unknown();
      const BuiltinCheck called = check_builtin(operand.fn, {});
      report(operand.pos, Element::Kind::Token, called.verdict);
      Shape value = called.result.empty() ? Shape::unknown() : called.result;
      if (operand.step_count == 0) return value;
      return chain(value, operand.steps_at, operand.steps_length, operand.step_count, operand.pos,
                   false, 0)
          .value;
    }
  }
  return Shape::unknown();
}

// An argument of a method: a constant converts to the parameter's kind
// when it can, any other value must have that kind.
void CheckPass::method_argument(Command& command, const CheckOperand& operand) {
  const std::uint32_t index = command.next_param++;
  const bool constant = operand.type == Operand::Type::Number ||
                        operand.type == Operand::Type::Bool ||
                        operand.type == Operand::Type::String || operand.type == Operand::Type::Nil;
  if (command.method == nullptr || index >= command.method->params.size()) {
    if (command.method_unknown) sink_.may_fail(operand.pos, check_bit(Check::ArgumentType));
    if (!constant) value_of(operand);
    return;
  }
  const Kind param = command.method->params[index];
  const std::string found = "expected " + constant_kind_name(param) + "; found " +
                            std::string(text_at(operand.pos, operand.length));
  Verdict verdict;
  switch (operand.type) {
    case Operand::Type::Number: {
      const NumberLiteral& number = operand.number;
      const bool whole = number.form != NumberLiteral::Form::Float || number.whole;
      bool fits = param == Kind::Float || (param == Kind::Int && whole);
      if (param == Kind::Byte) fits = whole && number.int_value >= 0 && number.int_value <= 255;
      if (fits) {
        verdict.ok();
      } else {
        verdict.fail(Check::ArgumentType, found);
      }
      break;
    }
    case Operand::Type::Bool:
      if (param == Kind::Bool) {
        verdict.ok();
      } else {
        verdict.fail(Check::ArgumentType, found);
      }
      break;
    case Operand::Type::String:
      if (param == Kind::Text) {
        verdict.ok();
      } else {
        verdict.fail(Check::ArgumentType, found);
      }
      break;
    case Operand::Type::Nil:
      verdict.fail(Check::ArgumentType, "cannot assign nil to " + std::string(kind_name(param)));
      break;
    default:
      parameter_check(value_of(operand), param, operand.pos);
      return;
  }
  report(operand.pos, Element::Kind::Token, verdict);
}

void CheckPass::parameter_check(const Shape& value, Kind param, std::uint32_t pos,
                                bool may_be_skipped) {
  Verdict verdict;
  if (may_be_skipped) verdict.ok();
  const std::string wanted(kind_name(param));
  for (const Kind kind : kKinds) {
    if (!value.may(kind)) continue;
    if (kind == param) {
      verdict.ok();
    } else if (kind == Kind::Absent) {
      verdict.fail(Check::ArgumentType, "invalid value; expected " + wanted);
    } else if (const std::optional<std::string> name = value.type_name(kind)) {
      verdict.fail(Check::ArgumentType,
                   "wrong type for value; expected " + wanted + "; got " + *name);
    } else {
      verdict.fail_unnamed(Check::ArgumentType);
    }
  }
  report(pos, Element::Kind::Operand, verdict);
}

Shape CheckPass::builtin(Command& command) {
  std::vector<Shape> args = command.args;
  if (command.has_final) args.push_back(pipes_.back().piped);
  const BuiltinCheck called = check_builtin(command.fn, args);
  report(command.pos, Element::Kind::Token, called.verdict);
  if (command.fn == Builtin::Printf && !args.empty()) {
    const std::string fault = printf_fault(args);
    if (!fault.empty()) {
      warn(command.args.empty() ? command.pos : command.arg_pos[0], Element::Kind::Token,
           Check::Printf,
           "printf's directives do not fit its arguments: the output would hold " + fault);
    }
  }
  return called.result.empty() ? Shape::unknown() : called.result;
}

// The names of a chain, from a value of `from`, the last one called with
// `given` arguments when `called`.
CheckPass::Chain CheckPass::chain(const Shape& from, std::uint32_t steps_at,
                                  std::uint32_t steps_length, std::uint32_t count,
                                  std::uint32_t pos, bool called, std::size_t given) {
  Chain out;
  Verdict verdict;
  std::string suggestion;
  std::string hint;
  const std::string_view steps = text_at(steps_at, steps_length);
  Shape current = from;
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < count && !current.empty(); ++i) {
    const bool last = i + 1 == count;
    std::size_t end = steps.size();
    if (!last) {
      end = at + 1;
      while (end < steps.size() && steps[end] != '.') ++end;
    }
    const std::string_view name = steps.substr(at + 1, end - at - 1);
    if (current.may(Kind::Absent)) out.absent = true;
    Shape next;
    for (const Kind kind : kKinds) {
      if (kind == Kind::Absent || !current.may(kind)) continue;
      const Shape part = current.part(kind);
      if (kind != Kind::Record) {
        const std::optional<std::string> type = part.type_name(kind);
        if (type) {
          verdict.fail(Check::Field,
                       "can't evaluate field " + std::string(name) + " in type " + *type);
        } else {
          verdict.fail_unnamed(Check::Field);
        }
        continue;
      }
      if (part.record == nullptr) {
        verdict.unknown(Check::Field);
        verdict.unknown(Check::Arguments);
        next = join(next, Shape::unknown());
        if (last && called) out.method_unknown = true;
        continue;
      }
      const RecordType& type = *part.record;
      const int field = type.field_index(name);
      if (field >= 0) {
        if (part.origin != nullptr && part.origin_name != nullptr &&
            std::find(part.origin->always_empty.begin(), part.origin->always_empty.end(), name) !=
                part.origin->always_empty.end()) {
          warn(pos, Element::Kind::Operand, Check::AlwaysEmpty,
               std::string(name) + " is always empty in " +
                   (part.origin->kind.kind == Kind::List ? "the items of " : "") +
                   *part.origin_name);
        }
        if (last && called) {
          verdict.fail(Check::Arguments, std::string(name) + " is not a method but has arguments");
          continue;
        }
        next = join(next, Shape::of_field(type, static_cast<std::size_t>(field)));
        continue;
      }
      if (const Method* method = type.method(name)) {
        const std::size_t wanted = method->params.size();
        if (last && called) {
          if (given != wanted) {
            verdict.fail(Check::Arguments, "wrong number of args for " + method->name + ": want " +
                                               std::to_string(wanted) + " got " +
                                               std::to_string(given));
            continue;
          }
          out.method = method;
          out.reaches_call = true;
          continue;
        }
        if (wanted != 0) {
          verdict.fail(Check::Arguments, "wrong number of args for " + method->name + ": want " +
                                             std::to_string(wanted) + " got 0");
          continue;
        }
        next = join(next, method_result(*method));
        continue;
      }
      verdict.fail(Check::Field,
                   "can't evaluate field " + std::string(name) + " in type " + type.name);
      suggestion = nearest_member(type, name);
      const SlotState& dollar = slots_[0];
      if (dollar.defined == Defined::Set && dollar.shape.only(Kind::Record) &&
          dollar.shape.record != nullptr && dollar.shape.record != &type &&
          (dollar.shape.record->field_index(name) >= 0 ||
           dollar.shape.record->method(name) != nullptr)) {
        hint = std::string(name) + " belongs to " + dollar.shape.record->name +
               ": reach it through $, as $." + std::string(name);
      }
    }
    if (sink_.analysing()) {
      sink_.name(steps_at + static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end - at),
                 current, next);
    }
    current = next;
    at = end;
  }
  if (out.absent || out.reaches_call || (!called && !current.empty())) verdict.ok();
  out.value = called ? Shape::unknown() : current;
  if (!called && out.absent) out.value = join(out.value, Shape::of(Kind::Absent));
  if (out.value.empty()) out.value = Shape::unknown();
  report(pos, Element::Kind::Operand, verdict, suggestion, hint);
  return out;
}

std::string CheckPass::nearest_member(const RecordType& type, std::string_view name) const {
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

// ---- variables ----

// What the variable of the chain at `link` may hold; when `report`, whether
// reading it at `pos` fails.
Shape CheckPass::read_variable(std::uint32_t link, std::uint32_t pos, std::uint32_t length,
                               bool report_it) {
  Shape value;
  bool set = false;
  bool maybe = false;
  const CheckScopes& scopes = tmpl_.scopes;
  const std::vector<CheckScopes::Link>& links = scopes.links();
  for (std::uint32_t at = link; at != CheckScopes::kNone && !set; at = scopes.value_next(at)) {
    const SlotState& state = slots_[links[at].slot];
    if (state.defined == Defined::Unset) continue;
    value = join(value, state.shape);
    set = state.defined == Defined::Set;
    maybe = maybe || state.defined == Defined::Maybe;
  }
  if (!set && report_it) {
    Verdict verdict;
    const std::string description = "undefined variable: " + std::string(text_at(pos, length));
    if (maybe) {
      verdict.maybe(Check::UndefinedVariable, description);
    } else {
      verdict.fail(Check::UndefinedVariable, description);
    }
    report(pos, Element::Kind::Operand, verdict);
  }
  if (!set && !maybe && report_it) return Shape::unknown();
  return value;
}

// An assignment with =: the first slot of the chain that holds a value
// takes it; a slot that may hold one may take it.
void CheckPass::assign(const CheckDecl& decl, const Shape& value, bool report_it) {
  const std::string description =
      "undefined variable: " + std::string(text_at(decl.pos, decl.length));
  bool maybe = false;
  const CheckScopes& scopes = tmpl_.scopes;
  const std::vector<CheckScopes::Link>& links = scopes.links();
  for (std::uint32_t at = decl.link; at != CheckScopes::kNone; at = scopes.value_next(at)) {
    const std::uint32_t slot = links[at].slot;
    const SlotState state = slots_[slot];
    if (state.defined == Defined::Set) {
      set_slot(slot, SlotState{Defined::Set, maybe ? join(state.shape, value) : value});
      return;
    }
    if (state.defined == Defined::Maybe) {
      set_slot(slot, SlotState{Defined::Maybe, join(state.shape, value)});
      maybe = true;
    }
  }
  if (!report_it) return;
  Verdict verdict;
  if (maybe) {
    verdict.maybe(Check::UndeclaredAssignment, description);
  } else {
    verdict.fail(Check::UndeclaredAssignment, description);
  }
  report(decl.pos, Element::Kind::Token, verdict);
}

void CheckPass::bind(std::uint32_t first_decl, std::uint32_t count, const Shape& value) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const CheckDecl& decl = tmpl_.decls[first_decl + i];
    if (decl.is_assign) {
      assign(decl, value, true);
    } else if (decl.link != CheckScopes::kNone) {
      set_slot(slot_of(decl.link), SlotState{Defined::Set, value});
    }
  }
}

// ---- slots and ways ----

void CheckPass::set_slot(std::uint32_t slot, SlotState state) {
  trail_.emplace_back(slot, slots_[slot]);
  slots_[slot] = state;
}

CheckPass::Capture CheckPass::capture(std::size_t mark, std::uint32_t below) {
  ++epoch_;
  Capture written;
  for (std::size_t i = mark; i < trail_.size(); ++i) {
    const std::uint32_t slot = trail_[i].first;
    if (slot >= below || seen_[slot] == epoch_) continue;
    seen_[slot] = epoch_;
    written.emplace_back(slot, slots_[slot]);
  }
  return written;
}

void CheckPass::undo(std::size_t mark) {
  while (trail_.size() > mark) {
    slots_[trail_.back().first] = trail_.back().second;
    trail_.pop_back();
  }
}

void CheckPass::merge(const std::vector<Capture>& paths, bool with_base) {
  ++epoch_;
  std::vector<std::uint32_t> touched;
  for (const Capture& path : paths) {
    for (const auto& written : path) {
      if (seen_[written.first] == epoch_) continue;
      seen_[written.first] = epoch_;
      place_[written.first] = static_cast<std::uint32_t>(touched.size());
      touched.push_back(written.first);
    }
  }
  if (touched.empty()) return;
  std::vector<SlotState> joined(touched.size());
  std::vector<bool> any(touched.size(), with_base);
  if (with_base) {
    for (std::size_t i = 0; i < touched.size(); ++i) joined[i] = slots_[touched[i]];
  }
  auto fold = [&](std::size_t i, const SlotState& state) {
    joined[i] = any[i] ? join_states(joined[i], state) : state;
    any[i] = true;
  };
  for (const Capture& path : paths) {
    ++epoch_;
    for (const auto& written : path) {
      seen_[written.first] = epoch_;
      fold(place_[written.first], written.second);
    }
    for (std::size_t i = 0; i < touched.size(); ++i) {
      if (seen_[touched[i]] != epoch_) fold(i, slots_[touched[i]]);
    }
  }
  for (std::size_t i = 0; i < touched.size(); ++i) set_slot(touched[i], joined[i]);
}

CheckPass::SlotState CheckPass::join_states(const SlotState& a, const SlotState& b) {
  if (a.defined == Defined::Unset && b.defined == Defined::Unset) return a;
  SlotState joined;
  joined.defined =
      a.defined == Defined::Set && b.defined == Defined::Set ? Defined::Set : Defined::Maybe;
  if (a.defined != Defined::Unset) joined.shape = a.shape;
  if (b.defined != Defined::Unset) joined.shape = join(joined.shape, b.shape);
  return joined;
}

// ---- findings ----

void CheckPass::report(std::uint32_t pos, Element::Kind element, const Verdict& verdict,
                       std::string suggestion, std::string hint) {
  for (auto& [at, reported] : reported_) {
    if (at != pos) continue;
    const bool described = reported.verdict.described();
    reported.verdict.then(verdict);
    if (!described && reported.verdict.described()) {
      reported.element = element;
      reported.suggestion = std::move(suggestion);
      reported.hint = std::move(hint);
    }
    return;
  }
  reported_.emplace_back(
      pos, Reported{dead_ == 0, element, verdict, std::move(suggestion), std::move(hint)});
  if (pipes_.empty()) flush_reports();
}

void CheckPass::flush_reports() {
  for (auto& [pos, reported] : reported_) {
    const Verdict& verdict = reported.verdict;
    if (verdict.checks() != 0) sink_.may_fail(pos, verdict.checks());
    if (!verdict.certain()) continue;
    PassSink::Found found;
    found.live = reported.live;
    found.pos = pos;
    found.element = reported.element;
    found.check = verdict.check();
    found.message = verdict.description();
    if (verdict.check() == Check::Field) {
      found.suggestion = std::move(reported.suggestion);
      found.hint = std::move(reported.hint);
    }
    sink_.found(std::move(found));
  }
  reported_.clear();
}

void CheckPass::set_dead(bool& holds, bool dead) {
  if (holds == dead) return;
  holds = dead;
  if (dead) {
    ++dead_;
  } else {
    --dead_;
  }
}

void CheckPass::warn(std::uint32_t pos, Element::Kind element, Check check, std::string message) {
  PassSink::Found found;
  found.live = dead_ == 0;
  found.pos = pos;
  found.element = element;
  found.check = check;
  found.message = std::move(message);
  sink_.found(std::move(found));
}

}  // namespace tmpl::detail
