// Evaluating pipelines, commands, field chains, method and function calls,
// and variables.
#include <string>
#include <utility>

#include "tmpl/builtins.h"
#include "tmpl/eval.h"

namespace tmpl {
namespace {

// Tests the pointer and not the value: a piped value that is absent still counts as an argument.
bool has_arguments(std::span<const Node* const> args, const Value* final) {
  return !args.empty() || final != nullptr;
}

// What a constant must be to stand for a parameter of `kind`.
std::string_view constant_kind_name(Kind kind) {
  // Byte shares the word with Int because method_arg takes both from a number constant that is
  // whole.
  switch (kind) {
    case Kind::Int:
    case Kind::Byte:
      return "integer";
    case Kind::Float:
      return "float";
    default:
      return kind_name(kind);
  }
}

// Where a name of a field chain stands in a record type: a field index or
// a method. The hint in the step is checked before it is trusted.
struct Member {
  // Left at -1 with a null method, the name is neither a field nor a method of the type.
  int field = -1;
  const Method* method = nullptr;
};

// Tries the slot remembered in the step first and falls back to a lookup by name. A hint of 0 or
// more is a field index; method m is kept as -2 - m, so method 3 is stored as -5 and read back as
// -2 - (-5) = 3. The same step may meet values of different record types, so a hint counts only if
// it is in range and the name there matches.
Member find_member(const FieldStep& step, const RecordType& type) {
  std::int32_t hint = step.hint.load();
  if (hint >= 0) {
    auto index = static_cast<std::size_t>(hint);
    if (index < type.fields.size() && type.fields[index] == step.name) return Member{hint, nullptr};
  } else if (hint != SlotHint::kUnknown) {
    auto index = static_cast<std::size_t>(-2 - hint);
    if (index < type.methods.size() && type.methods[index].name == step.name) {
      return Member{-1, &type.methods[index]};
    }
  }
  // By name, a field is looked for before a method. The slot found replaces whatever hint the step
  // held.
  if (int field = type.field_index(step.name); field >= 0) {
    step.hint.store(field);
    return Member{field, nullptr};
  }
  if (const Method* method = type.method(step.name)) {
    // The subtraction gives the method's index, which needs `method` to point into type.methods
    // itself.
    step.hint.store(static_cast<std::int32_t>(-2 - (method - type.methods.data())));
    return Member{-1, method};
  }
  return Member{};
}

// Puts back the parentheses around a pipeline so that the message shows the operand as an operand.
std::string operand_text(const Node& node) {
  std::string text;
  if (node.type == NodeType::Pipe) text.push_back('(');
  write_node(text, node);
  if (node.type == NodeType::Pipe) text.push_back(')');
  return text;
}

}  // namespace

// Binds only after the commands have run, so the right side of `$x := $x` still reads the earlier
// $x. The value is returned as well as bound.
base::Result<Value> Evaluator::eval_pipe(const Value& dot, const PipeNode& pipe) {
  base::Result<Value> value = eval_commands(dot, pipe);
  if (!value || pipe.decl.empty()) return value;
  if (base::Status bound = bind_declarations(pipe, value.value()); !bound) return bound.error();
  return value;
}

// Runs the commands of `pipe`, each getting the previous one's result as its
// final argument.
base::Result<Value> Evaluator::eval_commands(const Value& dot, const PipeNode& pipe) {
  if (pipe.cmds.size() == 1) return eval_command(dot, *pipe.cmds.front(), nullptr);
  Value value;
  for (std::size_t i = 0; i < pipe.cmds.size(); ++i) {
    // The command reads `value` through the pointer while it runs, so its result goes into a
    // separate object and replaces `value` only afterwards.
    base::Result<Value> result = eval_command(dot, *pipe.cmds[i], i == 0 ? nullptr : &value);
    if (!result) return result;
    value = std::move(result).value();
  }
  return value;
}

// Gives the same value to each variable on the left. A declaration pushes a new entry without
// looking for an older one with the same id; the newer entry hides it because find_variable
// searches from the end.
base::Status Evaluator::bind_declarations(const PipeNode& pipe, const Value& value) {
  for (const VariableNode* variable : pipe.decl) {
    if (!pipe.is_assign) {
      variables_.push_back(Variable{variable->id, value});
      continue;
    }
    // An assignment changes the innermost entry in place. The parser does not check that the
    // variable on the left exists, so an undefined one is reported here, during rendering.
    Value* slot = find_variable(variable->id);
    if (slot == nullptr) {
      return error_at(*variable, "undefined variable: " + std::string(variable->name));
    }
    *slot = value;
  }
  return {};
}

// The type of the first node decides what the remaining nodes and the piped value mean: arguments
// for the last method of a chain, arguments for a function, or an error.
base::Result<Value> Evaluator::eval_command(const Value& dot, const CommandNode& command,
                                            const Value* final) {
  // There is always a first node: parse_command finishes a command only once it has read an
  // operand.
  const Node& first = *command.args.front();
  std::span<const Node* const> args(command.args.data() + 1, command.args.size() - 1);
  switch (first.type) {
    case NodeType::Field:
      return eval_chain_steps(dot, first, dot, static_cast<const FieldNode&>(first).steps, args,
                              final);
    case NodeType::Variable: {
      const auto& variable = static_cast<const VariableNode&>(first);
      // A variable without field names cannot be called, so it goes on to the argument check
      // below.
      if (variable.steps.empty()) break;
      // Takes a copy, unlike eval_arg. The arguments may hold a parenthesised pipeline that
      // declares a variable, and the growing variables_ could then move the entry while the chain
      // still uses it.
      base::Result<Value> receiver = variable_value(variable);
      if (!receiver) return receiver;
      return eval_chain_steps(dot, first, receiver.value(), variable.steps, args, final);
    }
    case NodeType::Chain: {
      const auto& chain = static_cast<const ChainNode&>(first);
      // The operand is evaluated without arguments; those written after the chain belong to its
      // last name.
      base::Result<Value> receiver = eval_operand(dot, *chain.operand);
      if (!receiver) return receiver;
      return eval_chain_steps(dot, first, receiver.value(), chain.steps, args, final);
    }
    case NodeType::Identifier:
      return call_builtin(dot, static_cast<const IdentifierNode&>(first), args, final);
    default:
      break;
  }
  // What is left are constants, dot, bare variables and parenthesised pipelines. `1 2` fails here,
  // and so does `1 | $x`.
  if (has_arguments(args, final)) {
    return error_at(first, "can't give argument to non-function " + operand_text(first));
  }
  // eval_arg would turn nil into an absent value, which is right for an argument only, so nil as a
  // command has to be stopped first.
  if (first.type == NodeType::Nil) return error_at(first, "nil is not a command");
  return eval_arg(dot, first);
}

// The value of a node standing as an argument (or as a command of its own,
// without arguments).
base::Result<Value> Evaluator::eval_arg(const Value& dot, const Node& arg) {
  switch (arg.type) {
    case NodeType::Dot:
      return dot;
    case NodeType::Nil:
      return Value();
    case NodeType::Bool:
      return Value::boolean(static_cast<const BoolNode&>(arg).value);
    case NodeType::Number:
      // No parameter kind guides the conversion here; method_arg handles constants itself for that
      // reason.
      return number_value(static_cast<const NumberNode&>(arg).number);
    case NodeType::String:
      return static_cast<const StringNode&>(arg).constant;
    case NodeType::Field:
      return eval_chain_steps(dot, arg, dot, static_cast<const FieldNode&>(arg).steps, {}, nullptr);
    case NodeType::Variable: {
      const auto& variable = static_cast<const VariableNode&>(arg);
      if (variable.steps.empty()) return variable_value(variable);
      const Value* receiver = find_variable(variable.id);
      // Called for its error: the variable was not found, and variable_value words the message.
      if (receiver == nullptr) return variable_value(variable);
      // Without arguments nothing can declare a variable meanwhile, so the
      // receiver stays where it is.
      return eval_chain_steps(dot, arg, *receiver, variable.steps, {}, nullptr);
    }
    case NodeType::Chain: {
      const auto& chain = static_cast<const ChainNode&>(arg);
      base::Result<Value> receiver = eval_operand(dot, *chain.operand);
      if (!receiver) return receiver;
      return eval_chain_steps(dot, arg, receiver.value(), chain.steps, {}, nullptr);
    }
    default:
      // eval_arg and eval_operand pass nodes to each other. Identifiers and pipelines end there,
      // the other operands here; a new operand type must be handled in one of them, or the two
      // would call each other without end.
      return eval_operand(dot, arg);
  }
}

// A parenthesised pipeline, or a function called without arguments.
base::Result<Value> Evaluator::eval_operand(const Value& dot, const Node& operand) {
  if (operand.type == NodeType::Identifier) {
    return call_builtin(dot, static_cast<const IdentifierNode&>(operand), {}, nullptr);
  }
  if (operand.type == NodeType::Pipe) {
    // Each pair of parentheses adds a round of recursion through eval_pipe, so the stack is
    // measured once per pair before going deeper.
    if (stack_exhausted()) return error_at(operand, "nesting too deep for the stack");
    return eval_pipe(dot, static_cast<const PipeNode&>(operand));
  }
  return eval_arg(dot, operand);
}

// Selects the fields of `steps` one after the other, starting at
// `receiver`; a method among them is called, the last one with `args` and
// `final`. An absent value gives absent all along the chain.
base::Result<Value> Evaluator::eval_chain_steps(const Value& dot, const Node& at,
                                                const Value& receiver,
                                                std::span<const FieldStep> steps,
                                                std::span<const Node* const> args,
                                                const Value* final) {
  // Points at the receiver, at a field inside a record or at `result`, so that walking through
  // fields copies nothing.
  const Value* current = &receiver;
  Value result;  // keeps a method's result alive while the chain goes on
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const FieldStep& step = steps[i];
    bool last = i + 1 == steps.size();
    // Ends the chain with success before any argument is evaluated: if .A is absent, `.A.M (f)`
    // never calls f.
    if (current->is_absent()) return Value();
    if (current->kind() == Kind::Record) {
      const RecordData& record = current->as_record();
      Member member = find_member(step, *record.type);
      if (member.field >= 0) {
        // Arguments belong to the last name, so only a field in that place can clash with them.
        if (last && has_arguments(args, final)) {
          return error_at(at, std::string(step.name) + " is not a method but has arguments");
        }
        // The field lives inside the record, so the pointer holds only as long as the receiver or
        // `result` does.
        current = &record.fields[static_cast<std::size_t>(member.field)];
        continue;
      }
      if (member.method != nullptr) {
        base::Result<Value> called =
            call_method(dot, at, *current, *member.method,
                        last ? args : std::span<const Node* const>{}, last ? final : nullptr);
        if (!called) return called;
        Value next = std::move(called).value();
        // This may drop the record that `current` points into, so `current` must not be read again
        // until it is set on the next line.
        result = std::move(next);
        current = &result;
        continue;
      }
    }
    // Reached by a value that is no record and by a record that has no such name.
    return error_at(
        at, "can't evaluate field " + std::string(step.name) + " in type " + current->type_name());
  }
  // Returned as a copy, since `current` may point into the local `result`.
  return *current;
}

// Collects the arguments on call_args_, which all calls in progress share. Nested calls push above
// this one's values and shrink the stack back before they return, so from `base` upwards lie
// exactly this call's arguments, with the piped value last.
base::Result<Value> Evaluator::call_method(const Value& dot, const Node& at, const Value& receiver,
                                           const Method& method, std::span<const Node* const> args,
                                           const Value* final) {
  // The piped value counts as one: two written arguments and a pipe give 3.
  std::size_t given = args.size() + (final != nullptr ? 1 : 0);
  if (given != method.params.size()) {
    return error_at(at, "wrong number of args for " + method.name + ": want " +
                            std::to_string(method.params.size()) + " got " + std::to_string(given));
  }
  std::size_t base = call_args_.size();
  for (std::size_t i = 0; i < args.size(); ++i) {
    base::Result<Value> value = method_arg(dot, *args[i], method.params[i]);
    if (!value) {
      // Also on failure the stack must return to its old height, or an enclosing call would find
      // foreign values among its own.
      call_args_.resize(base);
      return value;
    }
    call_args_.push_back(std::move(value).value());
  }
  if (final != nullptr) {
    // The list of parameters is not empty: its size equals `given`, which counts the piped value.
    Kind param = method.params.back();
    // A piped value is not converted, unlike a number constant written as an argument; its kind
    // must match exactly.
    if (final->kind() != param) {
      call_args_.resize(base);
      std::string wanted(kind_name(param));
      if (final->is_absent()) return error_at(at, "invalid value; expected " + wanted);
      return error_at(at,
                      "wrong type for value; expected " + wanted + "; got " + final->type_name());
    }
    call_args_.push_back(*final);
  }
  // The span is taken only after the last push, because a push may move the vector's storage.
  base::Result<Value> called =
      method.call(receiver, std::span<const Value>(call_args_).subspan(base));
  call_args_.resize(base);
  if (!called) return error_at(at, "error calling " + method.name + ": " + called.error().text);
  return called;
}

// An argument for a method parameter of kind `param`. Number constants
// convert when their value fits (1.0 and 'a' are integers); any other value
// must already be of that kind.
base::Result<Value> Evaluator::method_arg(const Value& dot, const Node& arg, Kind param) {
  auto expected = [&](std::string_view found) {
    return error_at(arg, "expected " + std::string(constant_kind_name(param)) + "; found " +
                             std::string(found));
  };
  switch (arg.type) {
    case NodeType::Number: {
      const auto& number = static_cast<const NumberNode&>(arg);
      const NumberLiteral& n = number.number;
      if (param == Kind::Float) return Value::real(n.float_value);
      if (param == Kind::Int && n.whole) return Value::integer(n.int_value);
      // 0 and 255 pass; -1, 256 and 1.5 are refused.
      if (param == Kind::Byte && n.whole && n.int_value >= 0 && n.int_value <= 255) {
        return Value::byte(static_cast<std::uint8_t>(n.int_value));
      }
      return expected(number.text);
    }
    case NodeType::Bool:
      if (param == Kind::Bool) return Value::boolean(static_cast<const BoolNode&>(arg).value);
      return expected(static_cast<const BoolNode&>(arg).value ? "true" : "false");
    case NodeType::String:
      if (param == Kind::Text) return static_cast<const StringNode&>(arg).constant;
      return expected(static_cast<const StringNode&>(arg).quoted);
    case NodeType::Nil:
      return error_at(arg, "cannot assign nil to " + std::string(kind_name(param)));
    default:
      break;
  }
  // Only a bare constant converts. `(1)` is a pipeline, so it is evaluated on its own and must
  // then already have the kind wanted.
  base::Result<Value> value = eval_arg(dot, arg);
  if (!value || value.value().kind() == param) return value;
  std::string wanted(kind_name(param));
  if (value.value().is_absent()) return error_at(arg, "invalid value; expected " + wanted);
  return error_at(
      arg, "wrong type for value; expected " + wanted + "; got " + value.value().type_name());
}

base::Result<Value> Evaluator::call_builtin(const Value& dot, const IdentifierNode& fn,
                                            std::span<const Node* const> args, const Value* final) {
  // These two must branch off before the loop, which evaluates all arguments up front.
  if (fn.fn == Builtin::And || fn.fn == Builtin::Or) return call_and_or(dot, fn, args, final);
  std::size_t base = call_args_.size();
  for (const Node* arg : args) {
    base::Result<Value> value = eval_arg(dot, *arg);
    if (!value) {
      call_args_.resize(base);
      return value;
    }
    call_args_.push_back(std::move(value).value());
  }
  // The piped value comes last: `x | f a b` calls f with a, b, x.
  if (final != nullptr) call_args_.push_back(*final);
  base::Result<Value> result =
      apply_builtin(fn.fn, std::span<const Value>(call_args_).subspan(base));
  call_args_.resize(base);
  // The builtin reports bare text; the place in the template is added here, at the function's
  // name.
  if (!result) return error_at(fn, result.error().text);
  return result;
}

// and / or: the first argument that decides (false for and, true for or),
// or else the last one; arguments after the deciding one are not evaluated.
base::Result<Value> Evaluator::call_and_or(const Value& dot, const IdentifierNode& fn,
                                           std::span<const Node* const> args, const Value* final) {
  if (args.empty() && final == nullptr) {
    return error_at(fn,
                    "wrong number of args for " + std::string(fn.name) + ": want at least 1 got 0");
  }
  bool deciding_truth = fn.fn == Builtin::Or;
  Value last;
  for (const Node* arg : args) {
    base::Result<Value> value = eval_arg(dot, *arg);
    // Returns on an error as well as on a decision. `and true false .X` keeps true, returns false
    // at the second argument and never looks at .X.
    if (!value || value.value().truth() == deciding_truth) return value;
    last = std::move(value).value();
  }
  // Nothing follows the piped value, so it is the result whatever its truth. It was computed
  // before this call and cannot be skipped.
  if (final != nullptr) return *final;
  return last;
}

// Searches from the newest entry down to frame_base_, so an inner declaration hides an outer one
// with the same id, and variables below the base, which belong to calling templates, are not seen.
// The pointer holds only until variables_ next grows or shrinks.
const Value* Evaluator::find_variable(int id) const {
  for (std::size_t i = variables_.size(); i > frame_base_; --i) {
    if (variables_[i - 1].id == id) return &variables_[i - 1].value;
  }
  return nullptr;
}

Value* Evaluator::find_variable(int id) {
  return const_cast<Value*>(std::as_const(*this).find_variable(id));
}

base::Result<Value> Evaluator::variable_value(const VariableNode& variable) const {
  const Value* value = find_variable(variable.id);
  if (value == nullptr) {
    return error_at(variable, "undefined variable: " + std::string(variable.name));
  }
  return *value;
}

}  // namespace tmpl
