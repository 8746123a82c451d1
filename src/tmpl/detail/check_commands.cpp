// The pipelines of a body, their commands and the operands of those: what
// each command gives, the arguments of built-in functions and methods, and
// and and or, whose arguments may not run.
#include <string>
#include <utility>
#include <vector>

#include "tmpl/detail/check_builtins.h"
#include "tmpl/detail/check_pass.h"
#include "tmpl/detail/failure_texts.h"
#include "tmpl/detail/literal.h"

namespace tmpl::detail {
// ---- pipelines ----

void CheckPass::pipeline_begin(const CheckStep& step) {
  // Pipelines nest through parentheses, so they are kept on a stack: the steps that follow work on
  // its back until pipeline_end() pops it. The declared variables are noted here and bound there,
  // once the value is known.
  Pipe pipe;
  pipe.context = static_cast<PipeContext>(step.flag);
  pipe.first_decl = step.a;
  pipe.decl_count = step.b;
  pipes_.push_back(std::move(pipe));
}

// Popped before anything else, so that pipes_.empty() below tells whether this was the outermost
// pipeline.
void CheckPass::pipeline_end() {
  Pipe pipe = std::move(pipes_.back());
  pipes_.pop_back();
  // An empty shape means that no way gives a value. Unknown takes its place, so that what follows
  // has a shape to work on.
  if (pipe.value.empty()) pipe.value = Shape::unknown();
  // The pipeline of a range whose body has not begun hands its declarations to range_pipeline();
  // in other cases they are bound to the value as a whole.
  if (pipe.context == PipeContext::Range && !constructs_.empty() && constructs_.back().is_range &&
      !constructs_.back().in_body) {
    range_pipeline(pipe);
  } else {
    bind(pipe.first_decl, pipe.decl_count, pipe.value);
  }
  last_value_ = pipe.value;
  last_declares_ = pipe.decl_count > 0;
  last_command_pos_ = pipe.last_command;
  // paren_end() picks this up, since the entry that held the value is gone from the stack by then.
  if (pipe.context == PipeContext::Parenthesized) paren_value_ = pipe.value;
  // Reports wait until the outermost pipeline ends; the end of a nested one leaves them held.
  if (pipes_.empty()) flush_reports();
}

// ---- commands ----

void CheckPass::command_begin(const CheckStep& step) {
  // The value of the command before becomes the piped one. The first command has none before it
  // and gets unknown, and has_final tells whether a piped value counts as an argument.
  Pipe& pipe = pipes_.back();
  pipe.piped = pipe.value.empty() ? Shape::unknown() : pipe.value;
  pipe.command = Command{};
  pipe.command.pos = step.pos;
  pipe.command.has_final = step.flag != 0;
  // The count includes the first operand, so a command with no arguments has 1.
  pipe.command.operands = step.a;
}

void CheckPass::command_end() {
  Pipe& pipe = pipes_.back();
  Command& command = pipe.command;
  Shape value = command_value(pipe, command);
  // Lifts the mark that start_chain() or before_argument() may have set for arguments that do not
  // run; left on, it would reach past this command.
  set_dead(command.dead, false);
  if (value.empty()) value = Shape::unknown();
  pipe.value = value;
  pipe.last_command = command.pos;
}

// Unknown where the command fails.
Shape CheckPass::command_value(const Pipe& pipe, Command& command) {
  switch (command.form) {
    case Form::Start:
    case Form::Failed:
      return Shape::unknown();
    case Form::Simple:
      return simple_value(command);
    case Form::Paren:
      // A parenthesized value is no function, so a piped value given to it makes the command fail.
      return command.has_final ? Shape::unknown() : command.value;
    case Form::Chain:
      // A chain that is not called got its value in start_chain(); a called one has to wait until
      // its arguments have been seen.
      return command.called ? called_chain_value(pipe, command) : command.value;
    case Form::Call:
      return builtin(command);
    case Form::AndOr:
      return and_or_value(pipe, command);
  }
  return Shape::unknown();
}

// A constant, the dot or a variable: given arguments, it fails.
Shape CheckPass::simple_value(const Command& command) {
  // More than one operand means arguments were written. This comes before the nil test, so nil
  // with arguments is not reported here.
  if (command.has_final || command.operands > 1) return Shape::unknown();
  if (command.is_nil) {
    Verdict verdict;
    verdict.fail(Check::NilCommand, std::string(failure_text::kNilCommand));
    report(command.pos, Element::Kind::Token, verdict);
    return Shape::unknown();
  }
  return command.value;
}

// A chain whose last name is called with the command's arguments: what the
// method gives, where the chain gets to it.
Shape CheckPass::called_chain_value(const Pipe& pipe, Command& command) {
  // Starts from nothing when the method is known or was not reached, and from unknown when the
  // chain passed a record whose type is not known.
  Shape value = command.method_unknown ? Shape::unknown() : Shape::none();
  if (command.method != nullptr) {
    // The call, and its check of the piped value, does not run on the
    // ways that met an absent value.
    if (command.has_final) {
      // The piped value comes last and so meets the last parameter. read_method() sets the method
      // only when the number of arguments, the piped one included, equals the number of
      // parameters, so back() has something to return.
      parameter_check(pipe.piped, command.method->params.back(), command.pos, command.may_skip);
    }
    value = join(value, Shape::of_result(*command.method));
  }
  if (command.may_skip) {
    // The arguments ran only on the ways that got to the call.
    value = join(value, Shape::of(Kind::Absent));
    std::vector<Capture> called;
    // When the call cannot be reached the list stays empty, and what the arguments changed is
    // dropped by undo().
    if (command.reaches_call || command.method_unknown) {
      // Must come before undo(), which takes back what was done since skip_mark: the state on the
      // ways that got to the call would be lost.
      called.push_back(capture(command.skip_mark));
    }
    undo(command.skip_mark);
    merge(called, true);
  }
  return value;
}

// Any of the arguments that may run, and the ways that end at each meet.
// With no argument at all, it fails.
Shape CheckPass::and_or_value(const Pipe& pipe, Command& command) {
  if (command.args.empty() && !command.has_final) return Shape::unknown();
  Shape value = Shape::none();
  for (const Shape& arg : command.args) value = join(value, arg);
  if (command.has_final) value = join(value, pipe.piped);
  if (!command.args.empty()) {
    // and_paths holds the states in which an earlier argument ended the command; the way through
    // the last argument is added here. For and a b c, where a and b may each be true or false,
    // that makes three paths to merge. As above, capture comes before undo().
    std::vector<Capture> paths = std::move(command.and_paths);
    if (command.and_reachable) paths.push_back(capture(command.and_mark));
    undo(command.and_mark);
    merge(paths, false);
  }
  return value;
}

// ---- operands ----

void CheckPass::operand(const CheckStep& step) {
  const CheckOperand& operand = tmpl_.operands[step.a];
  // The first operand decides the form of the command and the later ones are its arguments. `seen`
  // goes up after the test, and paren_end() does the same for operands in parentheses.
  if (pipes_.back().command.seen == 0) {
    first_operand(operand);
  } else {
    argument(operand);
  }
  ++pipes_.back().command.seen;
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
      // The variable is read in both cases; the names after it, if there are some, start from its
      // value.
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
        // The copy has no names, so value_of() gives the function's own result. The names are then
        // read by start_chain(), which knows the command's arguments; value_of() would read them
        // as not called.
        CheckOperand function = operand;
        function.step_count = 0;
        command.form = Form::Chain;
        start_chain(command, value_of(function), operand.steps_at, operand.steps_length,
                    operand.step_count, operand.pos);
        return;
      }
      // Nothing is checked yet: the arguments gather in command.args, and command_end() judges the
      // call when they are complete.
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
  // Operands include the chain itself. For x | .M 1 2 there are 3 operands and a piped value, so
  // (3 - 1) + 1 = 3 arguments are given.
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
  // Where the trail stands before the first argument runs. called_chain_value() goes back to this
  // point for the ways that skip the call.
  command.skip_mark = trail_.size();
  // A receiver that is always absent: the arguments never run.
  set_dead(command.dead, result.absent && !result.reaches_call && !result.method_unknown);
}

// Runs ahead of the argument's own effects, for plain operands as well as for parentheses, so that
// captures and the dead mark are in place in time.
void CheckPass::before_argument(Command& command) {
  switch (command.form) {
    case Form::Simple:
    case Form::Paren:
      command.form = Form::Failed;  // arguments to a value that is no function
      return;
    case Form::AndOr: {
      // Nothing comes before the first argument that could end the command.
      if (command.args.empty()) return;
      // The argument before this one may decide, and end the command there;
      // or not, and this one runs.
      const Shape& before = command.args.back();
      const bool is_or = command.fn == Builtin::Or;
      // An or ends at a truthy argument, an and at a falsy one. Both flags can hold: after a
      // boolean of unknown value an and may stop or go on, while after a constant false it stops
      // for certain and the later arguments are dead.
      const bool decides = is_or ? before.may_be_truthy() : before.may_be_falsy();
      const bool goes_on = is_or ? before.may_be_falsy() : before.may_be_truthy();
      if (command.and_reachable && decides) {
        command.and_paths.push_back(capture(command.and_mark));
      }
      // Once false this stays false, so nothing after an argument that surely decides becomes
      // reachable again.
      command.and_reachable = command.and_reachable && goes_on;
      set_dead(command.dead, !command.and_reachable);
      return;
    }
    default:
      return;
  }
}

void CheckPass::take_argument(Command& command, const Shape& value, std::uint32_t pos) {
  // Other forms keep no list: arguments of a called chain are checked against its parameters as
  // they come, and those of a failed command are dropped.
  if (command.form != Form::Call && command.form != Form::AndOr) return;
  command.args.push_back(value);
  command.arg_pos.push_back(pos);
  // Set after the first argument, whose effects happen on every path; undoing to this mark must
  // not take them back.
  if (command.form == Form::AndOr && command.args.size() == 1) command.and_mark = trail_.size();
}

void CheckPass::argument(const CheckOperand& operand) {
  Command& command = pipes_.back().command;
  // May turn the form to Failed. The argument is still evaluated below for what its own reading
  // reports, and take_argument() then ignores the value.
  before_argument(command);
  if (command.form == Form::Chain && command.called) {
    method_argument(command, operand);
    return;
  }
  const Shape value = value_of(operand);
  take_argument(command, value, operand.pos);
}

void CheckPass::paren_begin(const CheckStep& step) {
  Command& command = pipes_.back().command;
  // The position and the place in the command are stacked, because parentheses inside this pair
  // push their own entries before paren_end() comes.
  parens_.push_back(Paren{step.pos, step.flag != 0});
  if (step.flag != 0) {
    command.form = Form::Paren;
  } else {
    before_argument(command);
  }
}

// The inner pipeline has been popped by now, so the back of pipes_ is again the one that holds the
// parentheses.
void CheckPass::paren_end(const CheckStep& step) {
  const Paren paren = parens_.back();
  parens_.pop_back();
  Command& command = pipes_.back().command;
  Shape value = paren_value_;
  if (paren.first) {
    if (step.c > 0) {
      // Names after leading parentheses turn the command into a chain, which the arguments still
      // to come may call. Without names it stays a Paren, set in paren_begin().
      command.form = Form::Chain;
      start_chain(command, value, step.a, step.b, step.c, paren.pos);
    } else {
      command.value = value;
    }
  } else {
    if (step.c > 0) value = chain(value, step.a, step.b, step.c, paren.pos, false, 0).value;
    if (command.form == Form::Chain && command.called) {
      // Counted even when no method is known, so that the index stays in step with the written
      // arguments.
      const std::uint32_t index = command.next_param++;
      if (command.method != nullptr && index < command.method->params.size()) {
        // A constant in parentheses is checked like a computed value and must have the parameter's
        // kind; written bare, it goes through the conversions of method_argument().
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
      // A view into tmpl_.strings, not a copy: the template's strings must outlive the shapes that
      // carry it.
      shape.text_value =
          std::string_view(tmpl_.strings).substr(operand.text_at, operand.text_length);
      return shape;
    }
    case Operand::Type::Variable: {
      Shape value = read_variable(operand.link, operand.pos, operand.length, true);
      if (operand.step_count == 0) return value;
      // Names in the place of an argument are read as not called, so a method among them must take
      // no parameters.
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
      // A function named as an argument is called with none of its own: in eq len 3, len gets
      // nothing, and check_builtin() judges that by the arity of len.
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
  // No parameter to check against: the method is unknown or the call is not reached. An operand
  // that is not a constant is evaluated all the same, since reading it can report failures of its
  // own.
  if (command.method == nullptr || index >= command.method->params.size()) {
    if (command.method_unknown) sink_.may_fail(operand.pos, check_bit(Check::ArgumentType));
    if (!constant) value_of(operand);
    return;
  }
  const Kind param = command.method->params[index];
  bool converts = false;
  switch (operand.type) {
    case Operand::Type::Number: {
      const NumberLiteral& number = operand.number;
      // A float literal counts as whole when its own flag says so; number_fits() then decides with
      // the parameter's kind and the integer value.
      const bool whole = number.form != NumberLiteral::Form::Float || number.whole;
      converts = number_fits(param, whole, number.int_value);
      break;
    }
    case Operand::Type::Bool:
      converts = param == Kind::Bool;
      break;
    case Operand::Type::String:
      converts = param == Kind::Text;
      break;
    case Operand::Type::Nil: {
      Verdict verdict;
      // A written nil fails for each kind of parameter, so it is reported here without a
      // conversion being tried.
      verdict.fail(Check::ArgumentType, failure_text::nil_for(param));
      report(operand.pos, Element::Kind::Token, verdict);
      return;
    }
    default:
      parameter_check(value_of(operand), param, operand.pos);
      return;
  }
  Verdict verdict;
  if (converts) {
    verdict.ok();
  } else {
    // Quotes the constant as it stands in the template's source, not its parsed value.
    verdict.fail(Check::ArgumentType,
                 failure_text::wrong_constant(param, text_at(operand.pos, operand.length)));
  }
  report(operand.pos, Element::Kind::Token, verdict);
}

void CheckPass::parameter_check(const Shape& value, Kind param, std::uint32_t pos,
                                bool may_be_skipped) {
  Verdict verdict;
  // The call may not run at all, which counts as a way that succeeds, so a wrong type is then not
  // a certain failure.
  if (may_be_skipped) verdict.ok();
  for (const Kind kind : kKindsInOrder) {
    if (!value.may(kind)) continue;
    // The kind must be the very same: an Int value for a Float parameter fails here. A value that
    // may be Int or absent, given to an Int parameter, adds one success and one failure.
    if (kind == param) {
      verdict.ok();
    } else if (kind == Kind::Absent) {
      verdict.fail(Check::ArgumentType, failure_text::absent_for(param));
    } else if (const std::optional<std::string> name = value.type_name(kind)) {
      verdict.fail(Check::ArgumentType, failure_text::wrong_type_for(param, *name));
    } else {
      verdict.fail_unnamed(Check::ArgumentType);
    }
  }
  report(pos, Element::Kind::Operand, verdict);
}

Shape CheckPass::builtin(Command& command) {
  // A copy, so that command.args keeps just the written arguments; the position of the printf
  // warning depends on that.
  std::vector<Shape> args = command.args;
  if (command.has_final) args.push_back(pipes_.back().piped);
  const BuiltinCheck called = check_builtin(command.fn, args);
  report(command.pos, Element::Kind::Token, called.verdict);
  // Apart from the verdict, because a marker in the output is no failure of the call: it gives a
  // warning.
  if (command.fn == Builtin::Printf && !args.empty()) {
    const std::string fault = printf_fault(args);
    if (!fault.empty()) {
      // A piped format has no written argument to point at, so the warning goes to the command.
      // Otherwise arg_pos[0] is the format's position, as take_argument() fills both lists
      // together.
      warn(command.args.empty() ? command.pos : command.arg_pos[0], Element::Kind::Token,
           Check::Printf,
           "printf's directives do not fit its arguments: the output would hold " + fault);
    }
  }
  return called.result.empty() ? Shape::unknown() : called.result;
}

}  // namespace tmpl::detail
