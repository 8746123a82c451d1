// The compiler's side of pipelines: the code of commands and their operands.
#include <cstring>

#include "tmpl/detail/compiler.h"

namespace tmpl::detail {
namespace {

// How printf's format, written as `operand`, fails when it is not a text.
FormatArg format_arg(const Operand& operand) {
  switch (operand.type) {
    case Operand::Type::Nil:
      return FormatArg::Nil;
    case Operand::Type::Bool:
    case Operand::Type::Number:
      return FormatArg::Constant;
    default:
      return FormatArg::Value;
  }
}

}  // namespace

// ---- values ----

std::uint32_t Compiler::pooled(std::string_view text) {
  const auto offset = static_cast<std::uint32_t>(pool_.size());
  pool_.append(text);
  return offset;
}

// Whether a text constant's value is bytes of the template's own text (it
// reads as written), which the code then refers to.
bool Compiler::in_template(std::string_view text) const {
  const char* begin = set_.text.data();
  return text.data() >= begin && text.data() <= begin + set_.text.size();
}

// A text constant: a view of the template's own bytes when it reads as
// written, else a copy in the pool.
void Compiler::emit_text(std::string_view text) {
  if (in_template(text)) {
    code_.emit<Op::PushText>(pos32(static_cast<std::size_t>(text.data() - set_.text.data())),
                             text.size());
  } else {
    code_.emit<Op::PushPooled>(pooled(text), text.size());
  }
}

Compiler::ChainCode Compiler::emit_chain(Op op, std::size_t pos, std::uint32_t receiver,
                                         std::string_view steps, std::size_t count, bool final) {
  const std::size_t names = static_cast<std::size_t>(steps.data() - set_.text.data()) - pos;
  ChainCode chain{code_.offset(), kNone, kNone};
  if (op == Op::Steps) {
    const Written head = code_.emit<Op::Steps>(pos32(pos), receiver, names, kNotCalled, final,
                                               std::uint32_t{0}, count);
    chain.call = head.field[layout_of(Op::Steps).index_of("call")];
    chain.skip = head.field[layout_of(Op::Steps).index_of("skip")];
  } else if (op == Op::Fields) {
    code_.emit<Op::Fields>(pos32(pos), receiver, names, count);
  } else {
    code_.emit<Op::PrintFields>(pos32(pos), receiver, names, count);
  }
  // Each name: its length.
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t end = steps.size();  // the last name ends the chain
    if (i + 1 < count) {
      end = at + 1;
      while (end < steps.size() && steps[end] != '.') ++end;
    }
    code_.repeat<Op::Fields>(end - at - 1);
    at = end;
  }
  return chain;
}

// A chain that its command turned out not to call: the Steps instruction at
// `at`, the last of the code, becomes the Fields one it would have been.
void Compiler::make_fields(const Command& command) {
  constexpr Layout kSteps = layout_of(Op::Steps);
  constexpr std::size_t kCallBytes =
      fixed_bytes(Op::Steps, kSteps.index_of("call"), kSteps.index_of("count"));
  code_.remove(command.steps_call, kCallBytes);
  code_.patch_op(command.steps_at, Op::Fields);
}

void Compiler::keep_chain(Command& command, const ChainCode& chain) {
  command.steps_at = static_cast<std::uint32_t>(chain.at);
  command.steps_call = static_cast<std::uint32_t>(chain.call);
  command.steps_skip = static_cast<std::uint32_t>(chain.skip);
  command.steps_end = code_.offset();
}

// An operand as an argument: its value on the stack.
void Compiler::emit_value(const Operand& operand) {
  const std::size_t pos = operand.token.pos;
  switch (operand.type) {
    case Operand::Type::Dot:
      code_.emit<Op::LoadSlot>(body().dot);
      return;
    case Operand::Type::Nil:
      code_.emit<Op::PushNil>();
      return;
    case Operand::Type::Bool:
      code_.emit<Op::PushBool>(operand.bool_value);
      return;
    case Operand::Type::Number:
      if (operand.number.form == NumberLiteral::Form::Float) {
        code_.emit<Op::PushFloat>(operand.number.float_value);
        return;
      }
      last_push_int_ = code_.emit<Op::PushInt>(operand.number.int_value).start;
      last_push_int_end_ = code_.offset();
      last_int_ = operand.number.int_value;
      last_int_pos_ = pos32(pos);
      return;
    case Operand::Type::String:
      emit_text(operand.text);
      return;
    case Operand::Type::Variable:
      emit_load_var(pos, operand.token.text);
      break;
    case Operand::Type::Field:
      emit_chain(Op::Fields, pos, body().dot + 1, operand.steps, operand.step_count, false);
      return;
    case Operand::Type::Identifier:
      if (operand.fn == Builtin::And || operand.fn == Builtin::Or) {
        code_.emit<Op::FailNoArgs>(pos32(pos));
      } else {
        code_.emit<Op::CallBuiltin>(pos32(pos), operand.fn, 0, false);
      }
      break;
  }
  if (operand.step_count > 0) {
    emit_chain(Op::Fields, pos, kFromStack, operand.steps, operand.step_count, false);
  }
}

void Compiler::emit_load_var(std::size_t pos, std::string_view name) {
  const std::uint32_t link = scopes_.lookup(name);
  if (link != kNone && scopes_.links()[link].next == kNone) {
    code_.emit<Op::LoadVarSlot>(pos32(pos), scopes_.slot_of(link));
    return;
  }
  code_.emit<Op::LoadVar>(pos32(pos), link);
}

// The first operand of a command that took no arguments.
void Compiler::emit_simple(const Command& command) {
  const Operand& operand = command.simple;
  if (operand.type == Operand::Type::Nil) {
    code_.emit<Op::FailNil>(command.pos);
    return;
  }
  if (operand.type == Operand::Type::String && command.simple_text != kNone) {
    code_.emit<Op::PushPooled>(command.simple_text, operand.text.size());
    return;
  }
  emit_value(operand);
}

// An argument of a method: constants convert to the parameter's kind, other
// values must already have it.
void Compiler::emit_method_arg(const Operand& operand, std::size_t index) {
  const std::uint32_t pos = operand.token.pos;
  switch (operand.type) {
    case Operand::Type::Number: {
      const NumberLiteral& number = operand.number;
      if (number.form == NumberLiteral::Form::Float) {
        code_.emit<Op::ArgFloat>(pos, index, number.float_value, number.whole,
                                 number.whole ? number.int_value : 0);
      } else {
        code_.emit<Op::ArgInt>(pos, index, number.int_value);
      }
      return;
    }
    case Operand::Type::Bool:
      code_.emit<Op::ArgBool>(pos, index, operand.bool_value);
      return;
    case Operand::Type::String:
      if (in_template(operand.text)) {
        code_.emit<Op::ArgText>(
            pos, index, pos32(static_cast<std::size_t>(operand.text.data() - set_.text.data())),
            operand.text.size());
      } else {
        code_.emit<Op::ArgPooled>(pos, index, pooled(operand.text), operand.text.size());
      }
      return;
    case Operand::Type::Nil:
      code_.emit<Op::ArgNil>(pos, index);
      return;
    default:
      emit_value(operand);
      code_.emit<Op::ArgCheck>(pos, index);
      return;
  }
}

// printf's format, when written as its first argument, must be a text. It
// is checked as soon as it is known, so that a format of another kind fails
// at that argument and before the arguments after it run. (A format piped
// into printf is checked by printf itself, at the function's name.)
void Compiler::emit_format_check(const Command& command, std::size_t arg, std::size_t pos,
                                 FormatArg form) {
  if (command.form != Form::Call || command.fn != Builtin::Printf || arg != 0) return;
  code_.emit<Op::FormatCheck>(pos32(pos), form);
}

// Before the next argument of and / or: the argument before it decides or
// is dropped.
void Compiler::emit_and_or_test(Command& command) {
  decided_.push_back(
      code_.emit<Op::AndOr>(command.fn == Builtin::Or, command.has_final, 0).field[2]);
}

// The variables of a pipeline get its value. An assigned name becomes visible
// at this level too, like a declared one, but its own slot stays empty: the
// value goes to the variable that the name meant before.
void Compiler::emit_bindings(const Declarations& decls) {
  for (std::size_t i = 0; i < decls.count; ++i) {
    const Token& variable = decls.variables[i];
    if (decls.is_assign) {
      code_.emit<Op::AssignVar>(variable.pos, scopes_.lookup(variable.text));
      scopes_.declare_shadow(variable.text);
    } else {
      code_.emit<Op::BindSlot>(declare(variable.text));
    }
  }
}

// ---- pipelines ----

void Compiler::pipeline_begin(PipeContext context, const Declarations& decls) {
  Pipe& pipe = pipes_.push();
  pipe.context = context;
  // Only the variables declared: most pipelines declare none.
  pipe.decls.count = decls.count;
  pipe.decls.is_assign = decls.is_assign;
  for (std::size_t i = 0; i < decls.count; ++i) pipe.decls.variables[i] = decls.variables[i];
  pipe.last_command = 0;
}

void Compiler::pipeline_end() {
  const Pipe& pipe = pipes_.back();
  last_command_pos_ = pipe.last_command;
  last_declares_ = pipe.decls.count > 0;
  if (pipe.context == PipeContext::Range) {
    range_pipeline_end(pipe);
  } else {
    emit_bindings(pipe.decls);
  }
  pipes_.pop();
}

void Compiler::command_begin(std::size_t pos, bool has_final) {
  Command& command = pipes_.back().command;
  command.form = Form::Start;
  command.has_final = has_final;
  command.pos = static_cast<std::uint32_t>(pos);
  command.args = 0;
  command.simple_text = kNone;
  command.decided = decided_.size();
}

// One more argument of the command: a command whose first operand is not a
// function fails here, before any argument runs.
void Compiler::before_argument(Command& command) {
  ++command.args;
  switch (command.form) {
    case Form::Simple:
      code_.emit<Op::FailNotFunction>(command.pos);
      command.form = Form::Failed;
      return;
    case Form::Paren:
      code_.patch_u8(command.guard, 1);
      command.form = Form::Failed;
      return;
    case Form::AndOr:
      if (command.args >= 2) emit_and_or_test(command);
      return;
    default:
      return;
  }
}

void Compiler::operand(const Operand& operand) {
  Command& command = pipes_.back().command;
  if (command.form != Form::Start) {
    before_argument(command);
    if (command.form == Form::Chain) {
      emit_method_arg(operand, command.args - 1);
      return;
    }
    emit_value(operand);
    if (operand.type != Operand::Type::String) {  // a text constant is a format
      emit_format_check(command, command.args - 1, operand.token.pos, format_arg(operand));
    }
    return;
  }
  const std::size_t pos = operand.token.pos;
  switch (operand.type) {
    case Operand::Type::Field:
      keep_chain(command, emit_chain(Op::Steps, pos, body().dot + 1, operand.steps,
                                     operand.step_count, command.has_final));
      command.form = Form::Chain;
      return;
    case Operand::Type::Variable:
    case Operand::Type::Identifier:
      if (operand.step_count > 0) {
        Operand receiver = operand;
        receiver.step_count = 0;
        emit_value(receiver);
        keep_chain(command, emit_chain(Op::Steps, pos, kFromStack, operand.steps,
                                       operand.step_count, command.has_final));
        command.form = Form::Chain;
        return;
      }
      if (operand.type == Operand::Type::Identifier) {
        command.fn = operand.fn;
        const bool lazy = operand.fn == Builtin::And || operand.fn == Builtin::Or;
        command.form = lazy ? Form::AndOr : Form::Call;
        return;
      }
      break;
    default:
      break;
  }
  command.form = Form::Simple;
  command.simple = operand;
  if (operand.type == Operand::Type::String && !in_template(operand.text)) {
    command.simple_text = pooled(operand.text);
  }
}

void Compiler::paren_begin(const Token& paren, bool first) {
  Command& command = pipes_.back().command;
  if (first) {
    command.guard = code_.emit<Op::Guard>(paren.pos, false).field[1];
    command.form = Form::Paren;
    parens_.push_back(Paren{static_cast<std::uint32_t>(paren.pos), true, 0});
    return;
  }
  before_argument(command);
  parens_.push_back(Paren{static_cast<std::uint32_t>(paren.pos), false, command.args - 1});
}

void Compiler::paren_end(std::string_view steps, std::size_t count) {
  const Paren paren = parens_.back();
  parens_.pop_back();
  Command& command = pipes_.back().command;
  if (paren.first) {
    if (count > 0) {
      keep_chain(command,
                 emit_chain(Op::Steps, paren.pos, kFromStack, steps, count, command.has_final));
      command.form = Form::Chain;
    }
    return;
  }
  if (count > 0) emit_chain(Op::Fields, paren.pos, kFromStack, steps, count, false);
  if (command.form == Form::Chain) code_.emit<Op::ArgCheck>(paren.pos, paren.arg);
  emit_format_check(command, paren.arg, paren.pos, FormatArg::Value);
}

void Compiler::command_end() {
  Pipe& pipe = pipes_.back();
  Command& command = pipe.command;
  switch (command.form) {
    case Form::Simple:
      if (command.has_final) {
        code_.emit<Op::FailNotFunction>(command.pos);
      } else {
        emit_simple(command);
      }
      break;
    case Form::Paren:
      if (command.has_final) code_.patch_u8(command.guard, 1);
      break;
    case Form::Chain:
      if (command.args > 0 || command.has_final) {
        code_.patch_u32(command.steps_call, static_cast<std::uint32_t>(command.args));
        code_.emit<Op::CallMethod>(command.pos, command.args, command.has_final);
        patch_here(command.steps_skip);
      } else if (command.steps_end == code_.offset()) {
        make_fields(command);
        last_chain_ = command.steps_at;
        last_chain_end_ = code_.offset();
      } else {
        patch_here(command.steps_skip);
      }
      break;
    case Form::Call:
      code_.emit<Op::CallBuiltin>(command.pos, command.fn, command.args, command.has_final);
      break;

    case Form::AndOr:
      if (command.args == 0 && !command.has_final) {
        code_.emit<Op::FailNoArgs>(command.pos);
      } else if (command.has_final && command.args > 0) {
        emit_and_or_test(command);
      }
      for (std::size_t i = command.decided; i < decided_.size(); ++i) patch_here(decided_[i]);
      decided_.resize(command.decided);
      break;
    case Form::Start:
    case Form::Failed:
      break;
  }
  pipe.last_command = command.pos;
}

}  // namespace tmpl::detail
