#include "tmpl/detail/evaluator.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <stdexcept>

#include "tmpl/detail/failure_texts.h"
#include "tmpl/detail/format.h"
#include "tmpl/detail/value_access.h"

namespace tmpl::detail {
namespace {

// How far ahead of a piece of text the template's text is fetched.
constexpr std::size_t kTextAhead = 512;

// What one instruction counts against the work bound; a byte built,
// compared or written counts 1.
constexpr std::uint64_t kInstructionWork = 8;

}  // namespace

Evaluator::Evaluator(const TemplateSet& set, Sink& sink, const RenderLimits& limits,
                     ElementObserver* observer)
    : set_(set),
      sink_(sink),
      limits_(limits),
      observer_(observer),
      memory_(limits.max_memory),
      steps_left_(limits.max_steps),
      out_of_memory_{"template: " + set.name + ": out of memory"} {}

base::Status Evaluator::run(const Value& data) {
  try {
    buffer_.allocate(kFirstBlockBytes + kDirectWriteBytes);
    root_ = data;
    execute();  // a failure sets failed_ and error_
  } catch (const std::bad_alloc&) {
    fail_out_of_memory();
  } catch (const std::length_error&) {
    fail_out_of_memory();
  }
  // The text still held was rendered before any failure, so a write of it
  // that fails came first: its error is the one to give, as if each piece
  // had been written when the rendering reached it.
  base::Status held = buffer_.empty() ? base::Status{} : sink_.write(buffer_.view());
  buffer_.clear();
  base::Status flushed = sink_.flush();
  if (!held) return held;
  if (!flushed) return flushed;
  if (failed_) return error_;
  return {};
}

// ---- the loop ----

Evaluator::Outcome Evaluator::execute() {
  const Definition& main = set_.definitions[set_.main];
  if (!room_for_call(current_, main.slots)) return Outcome::Failed;
  slots_.assign(main.slots, ValueAccess::unset());
  slots_[0] = root_;
  slots_[1] = root_;
  frames_.push_back(Frame{nullptr, 0, set_.main});
  frame_slots_ = slots_.data();
  Next pc = code_at(main.entry);
  for (;;) {
    CodeReader in(pc);
    const Op op = in.op();
    work_ += kInstructionWork;
    switch (op) {
      case Op::Text: {
        const auto [pos, length] = operands<Op::Text>(in);
        pc = in.at();
        // The text that the next instructions will write lies a little
        // further on, as a rule: asked for now, it is there by then.
        __builtin_prefetch(set_.text.data() + pos + kTextAhead);
        const Element at{Element::Kind::Text, pos, static_cast<std::uint32_t>(length)};
        if (!count_step(at) || !emit(at, text_at(pos, length))) return Outcome::Failed;
        continue;
      }
      case Op::Print: {
        const Element at{Element::Kind::Command, operands<Op::Print>(in).get<0>()};
        pc = in.at();
        // Printed where it stands, then dropped, as a value taken off first
        // would die after it is printed.
        if (!count_step(at) || !print(at, stack_.top())) return Outcome::Failed;
        stack_.drop();
        continue;
      }
      case Op::PrintInt: {
        const auto [pos, value] = operands<Op::PrintInt>(in);
        pc = in.at();
        const Element at{Element::Kind::Token, pos};
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        if (!count_step(at) ||
            !emit(at, std::string_view(digits, static_cast<std::size_t>(end - digits)))) {
          return Outcome::Failed;
        }
        continue;
      }
      case Op::Discard: {
        const Element at{Element::Kind::Command, operands<Op::Discard>(in).get<0>()};
        pc = in.at();
        if (!count_step(at)) return Outcome::Failed;
        stack_.drop();
        continue;
      }
      case Op::Step: {
        const Element at{Element::Kind::Action, operands<Op::Step>(in).get<0>()};
        pc = in.at();
        if (!count_step(at)) return Outcome::Failed;
        continue;
      }
      case Op::Jump:
        pc = code_at(operands<Op::Jump>(in).get<0>());
        continue;
      case Op::JumpIfFalse: {
        const std::uint32_t target = operands<Op::JumpIfFalse>(in).get<0>();
        pc = stack_.pop().truth() ? in.at() : code_at(target);
        continue;
      }
      case Op::WithArm: {
        const auto [dot, target] = operands<Op::WithArm>(in);
        pc = in.at();
        Value value = stack_.pop();
        if (value.truth()) {
          slot(dot) = std::move(value);
        } else {
          pc = code_at(target);
        }
        continue;
      }
      case Op::Unset: {
        const auto [from, to] = operands<Op::Unset>(in);
        pc = in.at();
        for (std::size_t i = from; i < to; ++i) slot(i) = ValueAccess::unset();
        work_ += to - from;
        continue;
      }
      case Op::RangeCheck: {
        const Element at{Element::Kind::Command, operands<Op::RangeCheck>(in).get<0>()};
        pc = in.at();
        current_ = at;
        const Value& over = stack_.top();
        if (over.kind() == Kind::List || over.is_absent()) continue;
        fail_range_over(at, over);
        return Outcome::Failed;
      }
      case Op::RangeStart: {
        const auto [state, target] = operands<Op::RangeStart>(in);
        pc = in.at();
        const bool empty = ValueAccess::items(stack_.top()).empty();
        slot(state) = stack_.pop();
        slot(state + 1) = Value::integer(0);
        if (empty) pc = code_at(target);
        continue;
      }
      case Op::RangeNext:
        if ((pc = range_next(in)) == nullptr) return Outcome::Failed;
        continue;
      case Op::Call: {
        const auto [pos, definition] = operands<Op::Call>(in);
        const Element at{Element::Kind::Action, pos};
        if (!count_step(at) || (pc = call(at, definition, in.at())) == nullptr) {
          return Outcome::Failed;
        }
        continue;
      }
      case Op::Return: {
        const Frame frame = frames_.back();
        frames_.pop_back();
        slots_.resize(frame.slot_base);
        memory_.release(sizeof(Frame));
        if (frames_.empty()) return Outcome::Done;
        frame_slots_ = slots_.data() + frames_.back().slot_base;
        pc = frame.return_to;
        continue;
      }
      case Op::LoadSlot:
        stack_.push(slot(operands<Op::LoadSlot>(in).get<0>()));
        pc = in.at();
        continue;
      case Op::LoadVar:
      case Op::LoadVarSlot:
        if ((pc = load_variable(op, in)) == nullptr) return Outcome::Failed;
        continue;
      case Op::BindSlot:
        slot(operands<Op::BindSlot>(in).get<0>()) = stack_.top();
        pc = in.at();
        continue;
      case Op::AssignVar: {
        const auto [pos, link] = operands<Op::AssignVar>(in);
        pc = in.at();
        const Element at{Element::Kind::Token, pos};
        Value* value = const_cast<Value*>(variable(static_cast<std::uint32_t>(link)));
        if (value == nullptr) {
          fail_undefined_variable(at, at);
          return Outcome::Failed;
        }
        *value = stack_.top();
        continue;
      }
      case Op::Pop:
        pc = in.at();
        stack_.drop();
        continue;
      case Op::PushNil:
        pc = in.at();
        stack_.push(Value());
        continue;
      case Op::PushBool:
        stack_.push(Value::boolean(operands<Op::PushBool>(in).get<0>() != 0));
        pc = in.at();
        continue;
      case Op::PushInt:
        stack_.push(Value::integer(operands<Op::PushInt>(in).get<0>()));
        pc = in.at();
        continue;
      case Op::PushFloat:
        stack_.push(Value::real(operands<Op::PushFloat>(in).get<0>()));
        pc = in.at();
        continue;
      case Op::PushText: {
        const auto [offset, length] = operands<Op::PushText>(in);
        pc = in.at();
        stack_.push(ValueAccess::borrowed_text(text_at(offset, length)));
        continue;
      }
      case Op::PushPooled: {
        const auto [offset, length] = operands<Op::PushPooled>(in);
        pc = in.at();
        stack_.push(ValueAccess::borrowed_text(pooled_at(offset, length)));
        continue;
      }
      case Op::Fields:
      case Op::PrintFields:
      case Op::Steps:
        if ((pc = walk_chain(op, in, nullptr)) == nullptr) return Outcome::Failed;
        continue;
      case Op::ArgInt:
      case Op::ArgFloat:
      case Op::ArgBool:
      case Op::ArgText:
      case Op::ArgPooled:
      case Op::ArgNil:
      case Op::ArgCheck:
        if ((pc = method_argument(op, in)) == nullptr) return Outcome::Failed;
        continue;
      case Op::FormatCheck: {
        const auto [pos, form] = operands<Op::FormatCheck>(in);
        pc = in.at();
        if (stack_.top().kind() == Kind::Text) continue;
        fail_format(pos, static_cast<FormatArg>(form));
        return Outcome::Failed;
      }
      case Op::CallMethod: {
        const auto [pos, args, final] = operands<Op::CallMethod>(in);
        pc = in.at();
        if (!call_method(Element{Element::Kind::Operand, pos}, args, final != 0)) {
          return Outcome::Failed;
        }
        continue;
      }
      case Op::CallBuiltin: {
        const auto [pos, fn, args, final] = operands<Op::CallBuiltin>(in);
        pc = in.at();
        const Element at{Element::Kind::Token, pos};
        if (!call_builtin(at, static_cast<Builtin>(fn), args, final != 0)) return Outcome::Failed;
        continue;
      }
      case Op::AndOr:
        pc = and_or(in);
        continue;
      case Op::Guard: {
        const auto [pos, armed] = operands<Op::Guard>(in);
        pc = in.at();
        if (armed == 0) continue;
        fail_not_function(Element{Element::Kind::Operand, pos});
        return Outcome::Failed;
      }
      case Op::FailNotFunction:
      case Op::FailNil:
      case Op::FailNoArgs:
        fail_instruction(op, in);
        return Outcome::Failed;
    }
    return Outcome::Failed;
  }
}

// LoadVar and LoadVarSlot: the variable on the stack. $x.Name: a chain right
// after it that starts from the stack starts at the variable itself, not at
// a copy pushed for it (the stack grows all the same, as the push would have
// made it).
Evaluator::Next Evaluator::load_variable(Op op, CodeReader& in) {
  static_assert(layout_of(Op::LoadVar).count == layout_of(Op::LoadVarSlot).count);
  const auto [pos, operand] = operands<Op::LoadVar>(in);
  const auto index = static_cast<std::uint32_t>(operand);
  const Value* value = op == Op::LoadVar ? variable(index) : variable_in(index);
  const Element at{Element::Kind::Operand, pos};
  if (value == nullptr) {
    fail_undefined_variable({Element::Kind::Token, at.pos()}, at);
    return nullptr;
  }
  if (chain_from_stack(in.at())) {
    stack_.make_room();
    CodeReader chain(in.at());
    const Op chain_op = chain.op();
    work_ += kInstructionWork;
    return walk_chain(chain_op, chain, value);
  }
  stack_.push(*value);
  return in.at();
}

// The next pass of a range: its element becomes the dot (and is pushed for
// the range's variables, then its position when there are two), or the
// range is done.
Evaluator::Next Evaluator::range_next(CodeReader& in) {
  const auto [pos, state, dot, decls, target] = operands<Op::RangeNext>(in);
  const Element at{Element::Kind::Action, pos};
  current_ = at;
  if (!charge_work(at, 0)) return nullptr;
  const std::span<const Value> items = ValueAccess::items(slot(state));
  const auto next = static_cast<std::size_t>(slot(state + 1).as_int());
  if (next >= items.size()) return code_at(target);
  slot(state + 1) = Value::integer(static_cast<std::int64_t>(next + 1));
  slot(dot) = items[next];
  if (decls > 0) stack_.push(items[next]);
  if (decls > 1) stack_.push(Value::integer(static_cast<std::int64_t>(next)));
  return in.at();
}

// An argument of the pending method: a constant converted to its
// parameter's kind, or the value on the stack checked against it.
Evaluator::Next Evaluator::method_argument(Op op, CodeReader& in) {
  switch (op) {
    case Op::ArgInt: {
      const auto [pos, index, value] = operands<Op::ArgInt>(in);
      const Element at{Element::Kind::Token, pos};
      return method_number(at, index, static_cast<double>(value), value, true) ? in.at() : nullptr;
    }
    case Op::ArgFloat: {
      const auto [pos, index, value, whole, int_value] = operands<Op::ArgFloat>(in);
      const Element at{Element::Kind::Token, pos};
      return method_number(at, index, value, int_value, whole != 0) ? in.at() : nullptr;
    }
    case Op::ArgBool: {
      const auto [pos, index, value] = operands<Op::ArgBool>(in);
      const Element at{Element::Kind::Token, pos};
      const bool truth = value != 0;
      return method_constant(at, index, Value::boolean(truth), truth ? "true" : "false") ? in.at()
                                                                                         : nullptr;
    }
    case Op::ArgText:
    case Op::ArgPooled: {
      static_assert(layout_of(Op::ArgText).count == layout_of(Op::ArgPooled).count);
      const auto [pos, index, offset, length] = operands<Op::ArgText>(in);
      const Element at{Element::Kind::Token, pos};
      const std::string_view text =
          op == Op::ArgText ? text_at(offset, length) : pooled_at(offset, length);
      return method_text(at, index, text) ? in.at() : nullptr;
    }
    case Op::ArgNil: {
      const auto [pos, index] = operands<Op::ArgNil>(in);
      fail_nil_argument(Element{Element::Kind::Token, pos}, index);
      return nullptr;
    }
    case Op::ArgCheck: {
      const auto [pos, index] = operands<Op::ArgCheck>(in);
      return check_method_arg(Element{Element::Kind::Operand, pos}, index) ? in.at() : nullptr;
    }
    default:
      return nullptr;
  }
}

// The instructions that only fail.
void Evaluator::fail_instruction(Op op, CodeReader& in) {
  switch (op) {
    case Op::FailNotFunction:
      fail_not_function(
          Element{Element::Kind::Operand, operands<Op::FailNotFunction>(in).get<0>()});
      return;
    case Op::FailNil:
      fail(Element{Element::Kind::Token, operands<Op::FailNil>(in).get<0>()},
           failure_text::kNilCommand);
      return;
    default:
      fail_no_arguments(Element{Element::Kind::Token, operands<Op::FailNoArgs>(in).get<0>()});
      return;
  }
}

// One argument of and / or has been evaluated: when it decides, it is the
// value (in place of the piped one below it, if any) and the rest is
// skipped; otherwise it is dropped.
Evaluator::Next Evaluator::and_or(CodeReader& in) {
  const auto [is_or, final, target] = operands<Op::AndOr>(in);
  if (stack_.top().truth() != (is_or != 0)) {
    stack_.drop();
    return in.at();
  }
  if (final != 0) {
    Value decided = stack_.pop();
    stack_.top() = std::move(decided);
  }
  return code_at(target);
}

// ---- sub-template calls ----

// Runs `definition` with the argument on top of the stack as its dot and $,
// and with none of the caller's variables; it returns to `return_to`.
Evaluator::Next Evaluator::call(Element at, std::uint32_t definition, Next return_to) {
  Value argument = stack_.pop();
  if (definition == kNone) {
    fail_no_template(at);
    return nullptr;
  }
  if (frames_.size() - 1 >= kMaxTemplateDepth) {
    fail_depth(at);
    return nullptr;
  }
  const Definition& callee = set_.definitions[definition];
  if (!charge_work(at, callee.slots)) return nullptr;
  if (!room_for_call(at, callee.slots)) return nullptr;
  const std::size_t base = slots_.size();
  slots_.resize(base + callee.slots, ValueAccess::unset());
  slots_[base] = argument;
  slots_[base + 1] = std::move(argument);
  frames_.push_back(Frame{return_to, base, definition});
  frame_slots_ = slots_.data() + base;
  return code_at(callee.entry);
}

// The slots of all calls in progress share one vector. Its whole room is
// charged to the memory budget, not only the part in use; when it grows,
// the new room is charged before the old is given back, as both are held
// while the values move. Each frame charges its own size.
bool Evaluator::room_for_call(Element at, std::size_t count) {
  // On success this charge lasts until Return gives it back. When the slots do not fit, no frame
  // is pushed, so it is released right here.
  if (!memory_.charge(sizeof(Frame))) return build_failed(at, BuildFailure::Memory);
  const std::size_t needed = slots_.size() + count;
  if (needed <= slots_.capacity()) return true;
  if (grow_slots(needed)) return true;
  memory_.release(sizeof(Frame));
  return build_failed(at, BuildFailure::Memory);
}

// Rare, and kept out of the loop that runs the code.
[[gnu::noinline]] bool Evaluator::grow_slots(std::size_t needed) {
  const std::size_t room = slots_.capacity();
  // With room for 10 and 12 needed this asks for 15, so that deep recursion does not move the
  // slots at each call; with no room yet it asks for just what is needed.
  std::size_t grown = std::max(needed, room + room / 2);
  if (!memory_.charge(grown * sizeof(Value))) {
    // Growing by half does not fit: all that the budget has left, once, if
    // that is enough (growing by less each time would move the slots over
    // and over).
    grown = (memory_.limit() - memory_.held()) / sizeof(Value);
    if (grown < needed || !memory_.charge(grown * sizeof(Value))) return false;
  }
  slots_.reserve(grown);
  memory_.release(room * sizeof(Value));
  return true;
}

// ---- output ----

bool Evaluator::print(Element at, const Value& value) {
  if (value.kind() == Kind::Text) return emit(at, value.as_text());
  return print_other(at, value);
}

bool Evaluator::print_other(Element at, const Value& value) {
  switch (value.kind()) {
    case Kind::Int: {
      char digits[24];
      const char* end = std::to_chars(digits, digits + sizeof digits, value.as_int()).ptr;
      return emit(at, std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    case Kind::Absent:
      return emit(at, "<no value>");
    default:
      return print_built(at, value);
  }
}

bool Evaluator::print_built(Element at, const Value& value) {
  TextBuilder out(&memory_, limits_.max_work - std::min(work_, limits_.max_work), &stack_room_);
  print_value(out, value);
  if (out.failed()) return build_failed(at, out.failure());
  return emit(at, out.view());
}

bool Evaluator::write_direct(std::string_view text) {
  // The buffered text is older, so it goes out first to keep the output in order; if that fails,
  // the new text is not written.
  if (!write_buffer()) return false;
  if (base::Status written = sink_.write(text); !written) {
    fail_with(written.error());
    return false;
  }
  return true;
}

// The first time, the block grows and keeps what it holds (when there is no
// memory for that, it stays as it is); after that, it goes to the sink.
bool Evaluator::block_full() {
  if (!block_grown_) {
    block_grown_ = true;
    try {
      buffer_.grow(kBlockBytes + kDirectWriteBytes);
      block_bytes_ = kBlockBytes;
      return true;
    } catch (const std::bad_alloc&) {
      // The small block will do.
    }
  }
  return write_buffer();
}

bool Evaluator::write_buffer() {
  if (buffer_.empty()) return true;
  base::Status written = sink_.write(buffer_.view());
  // Cleared even when the write failed, so that run() finds nothing held and does not send the
  // same text a second time.
  buffer_.clear();
  if (!written) {
    fail_with(written.error());
    return false;
  }
  return true;
}

}  // namespace tmpl::detail
