#include "tmpl/detail/evaluator.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "tmpl/detail/escape.h"
#include "tmpl/detail/format.h"
#include "tmpl/detail/text_position.h"
#include "tmpl/detail/value_access.h"

namespace tmpl::detail {
namespace {

// How far ahead of a piece of text the template's text is fetched.
constexpr std::size_t kTextAhead = 512;

// What one instruction counts against the work bound; a byte built,
// compared or written counts 1.
constexpr std::uint64_t kInstructionWork = 8;

// What a constant must be to stand for a parameter of `kind`.
std::string_view constant_kind_name(Kind kind) {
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

// A value of the wrong kind for a parameter of `kind`.
std::string wrong_kind(const Value& value, Kind kind) {
  const std::string wanted(kind_name(kind));
  if (value.is_absent()) return "invalid value; expected " + wanted;
  return "wrong type for value; expected " + wanted + "; got " + value.type_name();
}

// A constant, `found` as written, that cannot stand for a parameter of `kind`.
std::string wrong_constant(Kind kind, std::string_view found) {
  return "expected " + std::string(constant_kind_name(kind)) + "; found " + std::string(found);
}

// nil given for a parameter of `kind`.
std::string nil_for(Kind kind) {
  return "cannot assign nil to " + std::string(kind_name(kind));
}

// Where a name of a field chain stands in a record type: a field index or a
// method. The hint byte in the code remembers the last answer (member index
// plus one: fields first, then methods) and is checked before it is trusted.
struct Member {
  int field = -1;
  const Method* method = nullptr;
};

// Bytes [at, at+N) of `s` as one number, for comparing.
template <typename Word>
Word word_at(std::string_view s, std::size_t at) {
  Word word;
  std::memcpy(&word, s.data() + at, sizeof word);
  return word;
}

// Whether two names are the same. Names are short: comparing them here a
// word at a time (the last word overlapping the one before) costs less
// than a call of memcmp, and inlined it costs less than a call of itself.
[[gnu::always_inline]] inline bool same_name(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n >= 8) {
    for (std::size_t at = 0; at + 8 < n; at += 8) {
      if (word_at<std::uint64_t>(a, at) != word_at<std::uint64_t>(b, at)) return false;
    }
    return word_at<std::uint64_t>(a, n - 8) == word_at<std::uint64_t>(b, n - 8);
  }
  if (n >= 4) {
    return word_at<std::uint32_t>(a, 0) == word_at<std::uint32_t>(b, 0) &&
           word_at<std::uint32_t>(a, n - 4) == word_at<std::uint32_t>(b, n - 4);
  }
  if (n >= 2) {
    return word_at<std::uint16_t>(a, 0) == word_at<std::uint16_t>(b, 0) &&
           word_at<std::uint16_t>(a, n - 2) == word_at<std::uint16_t>(b, n - 2);
  }
  return n == 0 || a[0] == b[0];
}

// Has the hint byte of a name remember its member: the member's index plus
// one, among the fields and then the methods; members past the 254th are
// not remembered (0 means none).
void learn_hint(std::uint8_t& hint, std::size_t member) {
  if (member < 255) {
    std::atomic_ref<std::uint8_t>(hint).store(static_cast<std::uint8_t>(member + 1),
                                              std::memory_order_relaxed);
  }
}

Member find_member(const RecordType& type, std::string_view name, std::uint8_t& hint_byte) {
  std::atomic_ref<std::uint8_t> hint(hint_byte);
  const std::size_t fields = type.fields.size();
  if (const unsigned h = hint.load(std::memory_order_relaxed); h != 0) {
    const std::size_t member = h - 1;
    if (member < fields) {
      if (same_name(type.fields[member], name)) return Member{static_cast<int>(member), nullptr};
    } else if (member - fields < type.methods.size() &&
               same_name(type.methods[member - fields].name, name)) {
      return Member{-1, &type.methods[member - fields]};
    }
  }
  for (std::size_t i = 0; i < fields; ++i) {
    if (same_name(type.fields[i], name)) {
      learn_hint(hint_byte, i);
      return Member{static_cast<int>(i), nullptr};
    }
  }
  for (std::size_t i = 0; i < type.methods.size(); ++i) {
    if (same_name(type.methods[i].name, name)) {
      learn_hint(hint_byte, fields + i);
      return Member{-1, &type.methods[i]};
    }
  }
  return Member{};
}

}  // namespace

// The field of `type` called `name`, or -1 when none is (a method, or no
// member, which find_member() tells apart), for a name whose hint did not
// tell: learns the hint as find_member() would.
int Evaluator::find_field(const RecordType& type, std::string_view name, std::uint8_t& hint) {
  const std::size_t fields = type.fields.size();
  std::size_t i = 0;
  while (i < fields && !same_name(type.fields[i], name)) ++i;
  if (i == fields) return -1;
  fields_->remember(type, name, i);
  learn_hint(hint, i);
  return static_cast<int>(i);
}

Evaluator::Evaluator(const TemplateSet& set, Sink& sink, const RenderLimits& limits)
    : set_(set),
      sink_(sink),
      limits_(limits),
      memory_(limits.max_memory),
      steps_left_(limits.max_steps),
      out_of_memory_{"template: " + set.name + ": out of memory"} {}

base::Status Evaluator::run(const Value& data) {
  try {
    buffer_.allocate(kFirstBlockBytes + kDirectWriteBytes);
    fields_ = std::make_unique<FieldMemo>();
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
  const std::uint8_t* const code = set_.code.data();
  // The next instruction, in a local that can stay in a register: pc_
  // holds it only for the calls that read or move it (chains and
  // sub-template calls).
  const std::uint8_t* pc = code + main.entry;
  for (;;) {
    CodeReader in(pc);
    const Op op = in.op();
    work_ += kInstructionWork;
    switch (op) {
      case Op::Text: {
        const std::uint32_t pos = in.u32();
        const std::size_t length = in.size();
        pc = in.at();
        // The text that the next instructions will write lies a little
        // further on, as a rule: asked for now, it is there by then.
        __builtin_prefetch(set_.text.data() + pos + kTextAhead);
        const Element at{Element::Kind::Text, pos, static_cast<std::uint32_t>(length)};
        if (!count_step(at) || !emit_template_text(at, pos, length)) return Outcome::Failed;
        continue;
      }
      case Op::Print: {
        const Element at{Element::Kind::Command, in.u32()};
        pc = in.at();
        // Printed where it stands, then dropped, as a value taken off first
        // would die after it is printed.
        if (!count_step(at) || !print(at, stack_.top())) return Outcome::Failed;
        stack_.drop();
        continue;
      }
      case Op::PrintInt: {
        const Element at{Element::Kind::Token, in.u32()};
        const std::int64_t value = in.z();
        pc = in.at();
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        if (!count_step(at) ||
            !emit(at, std::string_view(digits, static_cast<std::size_t>(end - digits)))) {
          return Outcome::Failed;
        }
        continue;
      }
      case Op::Discard: {
        const Element at{Element::Kind::Command, in.u32()};
        pc = in.at();
        if (!count_step(at)) return Outcome::Failed;
        stack_.drop();
        continue;
      }
      case Op::Step: {
        const Element at{Element::Kind::Action, in.u32()};
        pc = in.at();
        if (!(count_step(at))) return Outcome::Failed;
        continue;
      }
      case Op::Jump:
        pc = code + in.u32();
        continue;
      case Op::JumpIfFalse: {
        const std::uint32_t target = in.u32();
        pc = in.at();
        const bool truth = stack_.pop().truth();
        if (!truth) pc = code + target;
        continue;
      }
      case Op::WithArm: {
        const std::size_t dot = in.size();
        const std::uint32_t target = in.u32();
        pc = in.at();
        Value value = stack_.pop();
        if (value.truth()) {
          slot(dot) = std::move(value);
        } else {
          pc = code + target;
        }
        continue;
      }
      case Op::Unset: {
        const std::size_t from = in.size();
        const std::size_t to = in.size();
        pc = in.at();
        for (std::size_t i = from; i < to; ++i) slot(i) = ValueAccess::unset();
        work_ += to - from;
        continue;
      }
      case Op::RangeCheck: {
        const Element at{Element::Kind::Command, in.u32()};
        pc = in.at();
        current_ = at;
        const Value& over = stack_.top();
        if (over.kind() == Kind::List || over.is_absent()) continue;
        fail_range_over(at, over);
        return Outcome::Failed;
      }
      case Op::RangeStart: {
        const std::size_t state = in.size();
        const std::uint32_t target = in.u32();
        pc = in.at();
        const bool empty = ValueAccess::items(stack_.top()).empty();
        slot(state) = stack_.pop();
        slot(state + 1) = Value::integer(0);
        if (empty) pc = code + target;
        continue;
      }
      case Op::RangeNext: {
        const Element at{Element::Kind::Action, in.u32()};
        const std::size_t state = in.size();
        const std::size_t dot = in.size();
        const std::uint8_t decls = in.u8();
        const std::uint32_t target = in.u32();
        pc = in.at();
        current_ = at;
        if (!charge_work(at, 0)) return Outcome::Failed;
        const std::span<const Value> items = ValueAccess::items(slot(state));
        const auto next = static_cast<std::size_t>(slot(state + 1).as_int());
        if (next >= items.size()) {
          pc = code + target;
          continue;
        }
        slot(state + 1) = Value::integer(static_cast<std::int64_t>(next + 1));
        slot(dot) = items[next];
        if (decls > 0) stack_.push(items[next]);
        if (decls > 1) stack_.push(Value::integer(static_cast<std::int64_t>(next)));
        continue;
      }
      case Op::Call: {
        const Element at{Element::Kind::Action, in.u32()};
        const std::uint32_t definition = in.u32();
        pc_ = in.at();
        if (!count_step(at) || !call(at, definition)) return Outcome::Failed;
        pc = pc_;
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
        stack_.push(slot(in.size()));
        pc = in.at();
        continue;
      case Op::LoadVar:
      case Op::LoadVarSlot: {
        const Element at{Element::Kind::Operand, in.u32()};
        const auto operand = static_cast<std::uint32_t>(in.v());
        pc = in.at();
        const Value* value = op == Op::LoadVar ? variable(operand) : variable_in(operand);
        if (value == nullptr) {
          fail_undefined_variable({Element::Kind::Token, at.pos()}, at);
          return Outcome::Failed;
        }
        if (chain_from_stack(pc)) {
          // $x.Name: the chain starts at the variable itself, not at a copy
          // pushed for it. The stack grows here all the same, as the push
          // would have made it.
          stack_.make_room();
          CodeReader chain(pc);
          const Op chain_op = chain.op();
          work_ += kInstructionWork;
          const std::uint32_t chain_pos = chain.u32();
          if (!steps(chain_op, chain.at(), chain_pos, value)) return Outcome::Failed;
          pc = pc_;
          continue;
        }
        stack_.push(*value);
        continue;
      }
      case Op::BindSlot:
        slot(in.size()) = stack_.top();
        pc = in.at();
        continue;
      case Op::AssignVar: {
        const Element at{Element::Kind::Token, in.u32()};
        const auto link = static_cast<std::uint32_t>(in.v());
        pc = in.at();
        Value* value = const_cast<Value*>(variable(link));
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
        stack_.push(Value::boolean(in.u8() != 0));
        pc = in.at();
        continue;
      case Op::PushInt:
        stack_.push(Value::integer(in.z()));
        pc = in.at();
        continue;
      case Op::PushFloat:
        stack_.push(Value::real(in.f64()));
        pc = in.at();
        continue;
      case Op::PushText: {
        const std::uint32_t offset = in.u32();
        const std::size_t length = in.size();
        pc = in.at();
        stack_.push(ValueAccess::borrowed_text(text_at(offset, length)));
        continue;
      }
      case Op::PushPooled: {
        const std::uint32_t offset = in.u32();
        const std::size_t length = in.size();
        pc = in.at();
        stack_.push(ValueAccess::borrowed_text(pooled_at(offset, length)));
        continue;
      }
      case Op::Fields:
      case Op::PrintFields:
      case Op::Steps: {
        const std::uint32_t pos = in.u32();
        if (!steps(op, in.at(), pos)) return Outcome::Failed;
        pc = pc_;
        continue;
      }
      case Op::ArgInt: {
        const Element at{Element::Kind::Token, in.u32()};
        const std::size_t index = in.size();
        const std::int64_t value = in.z();
        pc = in.at();
        if (!(method_number(at, index, static_cast<double>(value), value, true)))
          return Outcome::Failed;
        continue;
      }
      case Op::ArgFloat: {
        const Element at{Element::Kind::Token, in.u32()};
        const std::size_t index = in.size();
        const double value = in.f64();
        const bool whole = in.u8() != 0;
        const std::int64_t int_value = in.z();
        pc = in.at();
        if (!(method_number(at, index, value, int_value, whole))) return Outcome::Failed;
        continue;
      }
      case Op::ArgBool: {
        const Element at{Element::Kind::Token, in.u32()};
        const std::size_t index = in.size();
        const bool value = in.u8() != 0;
        pc = in.at();
        if (!(method_constant(at, index, Value::boolean(value), value ? "true" : "false")))
          return Outcome::Failed;
        continue;
      }
      case Op::ArgText:
      case Op::ArgPooled: {
        const Element at{Element::Kind::Token, in.u32()};
        const std::size_t index = in.size();
        const std::uint32_t offset = in.u32();
        const std::size_t length = in.size();
        pc = in.at();
        const std::string_view text =
            op == Op::ArgText ? text_at(offset, length) : pooled_at(offset, length);
        if (!method_text(at, index, text)) return Outcome::Failed;
        continue;
      }
      case Op::ArgNil: {
        const Element at{Element::Kind::Token, in.u32()};
        const std::size_t index = in.size();
        pc = in.at();
        fail_nil_argument(at, index);
        return Outcome::Failed;
      }
      case Op::ArgCheck: {
        const Element at{Element::Kind::Operand, in.u32()};
        const std::size_t index = in.size();
        pc = in.at();
        if (!(check_method_arg(at, index))) return Outcome::Failed;
        continue;
      }
      case Op::FormatCheck: {
        const std::uint32_t pos = in.u32();
        const auto form = static_cast<FormatArg>(in.u8());
        pc = in.at();
        if (stack_.top().kind() == Kind::Text) continue;
        fail_format(pos, form);
        return Outcome::Failed;
      }
      case Op::CallMethod: {
        const Element at{Element::Kind::Operand, in.u32()};
        const std::size_t args = in.size();
        const bool final = in.u8() != 0;
        pc = in.at();
        if (!(call_method(at, args, final))) return Outcome::Failed;
        continue;
      }
      case Op::CallBuiltin: {
        const Element at{Element::Kind::Token, in.u32()};
        const auto fn = static_cast<Builtin>(in.u8());
        const std::size_t args = in.size();
        const bool final = in.u8() != 0;
        pc = in.at();
        if (!(call_builtin(at, fn, args, final))) return Outcome::Failed;
        continue;
      }
      case Op::AndOr: {
        const bool is_or = in.u8() != 0;
        const bool final = in.u8() != 0;
        const std::uint32_t target = in.u32();
        pc = in.at();
        if (stack_.top().truth() != is_or) {
          stack_.drop();
          continue;
        }
        if (final) {
          // The deciding value replaces the piped one below it.
          Value decided = stack_.pop();
          stack_.top() = std::move(decided);
        }
        pc = code + target;
        continue;
      }
      case Op::Guard: {
        const std::uint32_t pos = in.u32();
        const bool armed = in.u8() != 0;
        pc = in.at();
        if (!armed) continue;
        fail_not_function(Element{Element::Kind::Operand, pos});
        return Outcome::Failed;
      }
      case Op::FailNotFunction:
        fail_not_function(Element{Element::Kind::Operand, in.u32()});
        return Outcome::Failed;
      case Op::FailNil: {
        const Element at{Element::Kind::Token, in.u32()};
        fail(at, "nil is not a command");
        return Outcome::Failed;
      }
      case Op::Bridge:
        work_ -= kInstructionWork;  // counted above, but not the template's
        pc = code + in.u32();
        continue;
      case Op::FailNoArgs:
        fail_no_arguments(Element{Element::Kind::Token, in.u32()});
        return Outcome::Failed;
    }
    return Outcome::Failed;
  }
}

// ---- failures of the loop, kept out of it ----

void Evaluator::fail_range_over(Element at, const Value& over) {
  std::string description = "range can't iterate over ";
  show_value(description, over);
  fail(at, description);
}

// `at` is reported; `written` is the variable as the template writes it.
void Evaluator::fail_undefined_variable(Element written, Element at) {
  fail(at, "undefined variable: " + element_text(set_.text, written));
}

void Evaluator::fail_nil_argument(Element at, std::size_t index) {
  fail(at, nil_for(pending_.back().method->params[index]));
}

void Evaluator::fail_not_function(Element at) {
  fail(at, "can't give argument to non-function " + element_text(set_.text, at));
}

void Evaluator::fail_no_arguments(Element at) {
  fail(at, "wrong number of args for " + element_text(set_.text, at) + ": want at least 1 got 0");
}

// A text constant for a method parameter, `text` its value.
bool Evaluator::method_text(Element at, std::size_t index, std::string_view text) {
  return method_constant(at, index, ValueAccess::borrowed_text(text), element_text(set_.text, at));
}

// ---- instructions ----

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

// Runs `definition` with the argument on top of the stack as its dot and $,
// and with none of the caller's variables.
bool Evaluator::call(Element at, std::uint32_t definition) {
  Value argument = stack_.pop();
  if (definition == kNone) {
    std::string description = "no such template ";
    append_quoted(description, called_name(set_.text, at.pos()));
    fail(at, description);
    return false;
  }
  if (frames_.size() - 1 >= kMaxTemplateDepth) {
    fail(at, "exceeded maximum template depth (" + std::to_string(kMaxTemplateDepth) + ")");
    return false;
  }
  const Definition& callee = set_.definitions[definition];
  if (!charge_work(at, callee.slots)) return false;
  if (!room_for_call(at, callee.slots)) return false;
  const std::size_t base = slots_.size();
  slots_.resize(base + callee.slots, ValueAccess::unset());
  slots_[base] = argument;
  slots_[base + 1] = std::move(argument);
  frames_.push_back(Frame{pc_, base, definition});
  frame_slots_ = slots_.data() + base;
  pc_ = set_.code.data() + callee.entry;
  return true;
}

// The slots of all calls in progress share one vector. Its whole room is
// charged to the memory budget, not only the part in use; when it grows,
// the new room is charged before the old is given back, as both are held
// while the values move. Each frame charges its own size.
bool Evaluator::room_for_call(Element at, std::size_t count) {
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

// Selects the field names of a chain one after the other, starting at the
// value on top of the stack or in a slot. A method among them is called;
// the last one, when the chain is called with arguments, is left pending
// for them. An absent value gives absent all along the chain. The chain's
// value goes on the stack, or for PrintFields is printed as a Print
// instruction would.
//
// Most chains are record fields all along: those are walked here by
// pointer, without copying a Value or taking the start off the stack. Any
// other step (a method, an absent or non-record value, a name that is not
// a field, the called last name) hands the rest of the chain, from that
// step on, to walk_chain(), which does everything.
bool Evaluator::steps(Op op, const std::uint8_t* operands, std::uint32_t pos,
                      const Value* variable) {
  CodeReader in(operands);
  const Element at{Element::Kind::Operand, pos};
  current_ = at;
  const ChainOperands chain = in.chain(op, pos);
  const std::size_t receiver = chain.receiver;
  const char* name = set_.text.data() + chain.names + 1;
  const std::size_t count = chain.count;
  const bool called = chain.call != kNotCalled;
  const bool then_print = op == Op::PrintFields;
  if (!charge_work(at, count)) return false;
  const Value* current = variable != nullptr ? variable
                         : receiver == 0     ? &stack_.top()
                                             : &slot(receiver - 1);
  for (std::size_t i = 0; i < count; ++i) {
    if (current->kind() != Kind::Record) {
      if (variable != nullptr) stack_.push(*variable);
      return walk_chain(op, operands, pos, i, current);
    }
    CodeReader next = in;
    const std::size_t length = next.size();
    std::uint8_t& hint = *next.hint_byte();
    const RecordData& record = ValueAccess::record(*current);
    const RecordType& type = *record.type;
    const std::string_view step(name, length);
    const std::size_t hinted = std::atomic_ref<std::uint8_t>(hint).load(std::memory_order_relaxed);
    // The hint's member, or past every field when there is none (0 - 1).
    const std::size_t member = hinted - 1;
    int field = -1;
    if (member < type.fields.size() && same_name(type.fields[member], step)) {
      field = static_cast<int>(member);
    } else if (hinted != 0 && member >= type.fields.size()) {
      // A method, most likely: walk_chain() checks the hint again.
    } else if (field = fields_->find(type, step); field >= 0) {
      learn_hint(hint, static_cast<std::size_t>(field));
    } else {
      field = find_field(type, step, hint);
    }
    if (field < 0 || (called && i + 1 == count)) {
      if (variable != nullptr) stack_.push(*variable);
      return walk_chain(op, operands, pos, i, current);
    }
    in = next;
    name += length + 1;
    current = &record.fields[static_cast<std::size_t>(field)];
  }
  pc_ = in.at();
  const bool on_stack = receiver == 0 && variable == nullptr;
  if (then_print) {
    if (!print_chain(pos, *current)) return false;
    if (on_stack) stack_.drop();
    return true;
  }
  if (!on_stack) {
    stack_.push(*current);
    return true;
  }
  // The field may live in the record on top: copied out before that goes.
  Value value = *current;
  stack_.top() = std::move(value);
  return true;
}

// The chain of the instruction whose operands start at `operands`, from its
// step `i` on, `current` being the value reached before that step.
bool Evaluator::walk_chain(Op op, const std::uint8_t* operands, std::uint32_t pos, std::size_t i,
                           const Value* current) {
  CodeReader in(operands);
  const Element at{Element::Kind::Operand, pos};
  const ChainOperands chain = in.chain(op, pos);
  const bool from_stack = chain.receiver == 0;
  const char* name = set_.text.data() + chain.names + 1;
  const std::size_t count = chain.count;
  const std::uint32_t call = chain.call;
  const bool final = chain.final;
  const std::uint32_t skip = chain.skip;
  const bool then_print = op == Op::PrintFields;
  for (std::size_t done = 0; done < i; ++done) {
    name += in.size() + 1;
    in.hint_byte();
  }
  const bool called = call != kNotCalled;
  // `current` views the value reached so far; what keeps it alive is the
  // slot, `start` (the value taken off the stack) or `held` (a method's
  // result).
  Value start;
  if (from_stack) {
    const bool at_start = current == &stack_.top();
    start = stack_.pop();
    if (at_start) current = &start;
  }
  Value held;
  for (; i < count; ++i) {
    const std::size_t length = in.size();
    std::uint8_t& hint = *in.hint_byte();
    const std::string_view step(name, length);
    name += 1 + length;
    const bool last = i + 1 == count;
    if (current->is_absent()) {
      for (++i; i < count; ++i) {
        in.size();
        in.hint_byte();
      }
      pc_ = in.at();
      if (called) {
        if (final) stack_.drop();
        pc_ = set_.code.data() + skip;
      }
      if (then_print) return print_chain(pos, Value());
      stack_.push(Value());
      return true;
    }
    if (current->kind() == Kind::Record) {
      const RecordData& record = ValueAccess::record(*current);
      const Member member = find_member(*record.type, step, hint);
      if (member.field >= 0) {
        if (last && called) {
          return fail_not_method(at, step);
        }
        current = &record.fields[static_cast<std::size_t>(member.field)];
        continue;
      }
      if (member.method != nullptr) {
        const Method& method = *member.method;
        if (last && called) {
          const std::size_t given = call + (final ? 1 : 0);
          if (given != method.params.size()) return fail_arg_count(at, method, given);
          pc_ = in.at();
          stack_.push(*current);
          pending_.push_back(PendingCall{&method, stack_.size() - 1});
          return true;
        }
        if (!method.params.empty()) return fail_arg_count(at, method, 0);
        Value result;
        if (!call_method_now(at, *current, method, {}, result)) return false;
        held = std::move(result);
        current = &held;
        continue;
      }
    }
    return fail_no_field(at, step, *current);
  }
  pc_ = in.at();
  if (then_print) return print_chain(pos, *current);
  stack_.push(*current);
  return true;
}

bool Evaluator::fail_not_method(Element at, std::string_view name) {
  fail(at, std::string(name) + " is not a method but has arguments");
  return false;
}

bool Evaluator::fail_arg_count(Element at, const Method& method, std::size_t given) {
  fail(at, "wrong number of args for " + method.name + ": want " +
               std::to_string(method.params.size()) + " got " + std::to_string(given));
  return false;
}

bool Evaluator::fail_no_field(Element at, std::string_view name, const Value& value) {
  fail(at, "can't evaluate field " + std::string(name) + " in type " + value.type_name());
  return false;
}

// What a Print right after the chain would do, with its dispatch counted.
bool Evaluator::print_chain(std::uint32_t pos, const Value& value) {
  work_ += kInstructionWork;
  const Element at{Element::Kind::Command, pos};
  return count_step(at) && print(at, value);
}

bool Evaluator::call_method_now(Element at, const Value& receiver, const Method& method,
                                std::span<const Value> args, Value& result) {
  base::Result<Value> called = method.call(receiver, args);
  if (!called) {
    fail(at, "error calling " + method.name + ": " + called.error().text);
    return false;
  }
  result = std::move(called).value();
  return true;
}

// A number constant for a method parameter converts when its value fits
// (1.0 and 'a' are integers).
bool Evaluator::method_number(Element at, std::size_t index, double float_value,
                              std::int64_t int_value, bool whole) {
  const Kind param = pending_.back().method->params[index];
  if (param == Kind::Float) {
    stack_.push(Value::real(float_value));
    return true;
  }
  if (param == Kind::Int && whole) {
    stack_.push(Value::integer(int_value));
    return true;
  }
  if (param == Kind::Byte && whole && int_value >= 0 && int_value <= 255) {
    stack_.push(Value::byte(static_cast<std::uint8_t>(int_value)));
    return true;
  }
  fail(at, wrong_constant(param, element_text(set_.text, at)));
  return false;
}

bool Evaluator::method_constant(Element at, std::size_t index, const Value& constant,
                                std::string_view found) {
  const Kind param = pending_.back().method->params[index];
  if (constant.kind() == param) {
    stack_.push(constant);
    return true;
  }
  fail(at, wrong_constant(param, found));
  return false;
}

// printf's format written as an argument is not a text. The texts are those
// of a method's parameter given a value of another kind.
void Evaluator::fail_format(std::uint32_t pos, FormatArg form) {
  if (form == FormatArg::Value) {
    fail(Element{Element::Kind::Operand, pos}, wrong_kind(stack_.top(), Kind::Text));
    return;
  }
  const Element at{Element::Kind::Token, pos};
  fail(at, form == FormatArg::Nil ? nil_for(Kind::Text)
                                  : wrong_constant(Kind::Text, element_text(set_.text, at)));
}

bool Evaluator::check_method_arg(Element at, std::size_t index) {
  const Kind param = pending_.back().method->params[index];
  const Value& value = stack_.top();
  if (value.kind() == param) return true;
  fail(at, wrong_kind(value, param));
  return false;
}

// The pending method with its arguments on the stack above its receiver,
// and the piped value below it when `final`.
bool Evaluator::call_method(Element at, std::size_t args, bool final) {
  const PendingCall pending = pending_.back();
  pending_.pop_back();
  const Method& method = *pending.method;
  std::size_t receiver = pending.receiver;
  if (final) {
    const Value& piped = stack_[receiver - 1];
    if (piped.kind() != method.params.back()) {
      fail(at, wrong_kind(piped, method.params.back()));
      return false;
    }
    std::rotate(stack_.data() + receiver - 1, stack_.data() + receiver,
                stack_.data() + stack_.size());
    --receiver;
  }
  const std::span<const Value> values(stack_.data() + receiver + 1, args + (final ? 1 : 0));
  Value result;
  if (!call_method_now(at, stack_[receiver], method, values, result)) return false;
  stack_.truncate(receiver);
  stack_.push(std::move(result));
  return true;
}

bool Evaluator::call_builtin(Element at, Builtin fn, std::size_t args, bool final) {
  const std::size_t count = args + (final ? 1 : 0);
  const std::size_t first = stack_.size() - count;
  if (final) {
    std::rotate(stack_.data() + first, stack_.data() + first + 1, stack_.data() + stack_.size());
  }
  const std::span<const Value> values(stack_.data() + first, count);
  current_ = at;
  if (reads_whole_texts(fn)) {
    std::uint64_t bytes = 0;
    for (const Value& value : values) bytes += value.as_text().size();
    if (!charge_work(at, bytes)) return false;
  }
  if (Value result; apply_at_once(fn, values, result)) {
    // Checked at the same point as below, where the call's bytes are charged.
    if (!charge_work(at, 0)) return false;
    stack_.truncate(first);
    stack_.push(std::move(result));
    return true;
  }
  BuiltinContext context;
  context.account = &memory_;
  context.max_bytes = limits_.max_work - std::min(work_, limits_.max_work);
  context.stack = &stack_room_;
  base::Result<Value> result = apply_builtin(fn, values, context);
  if (context.failure != BuildFailure::None) return build_failed(at, context.failure);
  if (!charge_work(at, context.built)) return false;
  if (!result) {
    fail(at, result.error().text);
    return false;
  }
  stack_.truncate(first);
  stack_.push(std::move(result).value());
  return true;
}

// The variable in a slot, when its declaration ran; a slot looked at in
// vain counts one unit of work.
const Value* Evaluator::variable_in(std::uint32_t slot_index) {
  const Value& value = slot(slot_index);
  if (!ValueAccess::is_unset(value)) return &value;
  ++work_;
  return nullptr;
}

// The variable of a chain of slots: the first slot that holds a value.
const Value* Evaluator::variable(std::uint32_t link) {
  while (link != kNone) {
    const ChainLink& here = set_.links[link];
    if (const Value* value = variable_in(here.slot)) return value;
    link = here.next;
  }
  return nullptr;
}

// ---- bounds ----

bool Evaluator::step_bound_failed(Element at) {
  if (steps_left_ == 0) {
    fail(at, "rendering exceeded " + std::to_string(limits_.max_steps) +
                 " steps (runaway recursion or loops?)");
    return false;
  }
  return build_failed(at, BuildFailure::Work);
}

bool Evaluator::build_failed(Element at, BuildFailure failure) {
  switch (failure) {
    case BuildFailure::Memory:
      fail(at, "rendering exceeded its memory budget of " + std::to_string(limits_.max_memory) +
                   " bytes (texts built and calls in progress)");
      break;
    case BuildFailure::Work:
      fail(at, "rendering exceeded " + std::to_string(limits_.max_work) +
                   " units of work (bytes built and written, steps walked)");
      break;
    case BuildFailure::Stack:
      fail(at, "values nested too deep for the stack");
      break;
    case BuildFailure::OutOfMemory:
    case BuildFailure::None:
      fail(at, "out of memory");
      break;
  }
  return false;
}

// ---- output ----

bool Evaluator::write_direct(std::string_view text) {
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
  buffer_.clear();
  if (!written) {
    fail_with(written.error());
    return false;
  }
  return true;
}

// ---- errors ----

void Evaluator::fail(Element at, std::string_view description) {
  if (failed_) return;
  const TextPosition where = locate(set_.text, at.pos());
  const Definition& executing =
      set_.definitions[frames_.empty() ? set_.main : frames_.back().definition];
  std::string text = "template: " + set_.name + ":" + std::to_string(where.line) + ":" +
                     std::to_string(where.column) + ": executing ";
  append_quoted(text, executing.name);
  text += " at <";
  text += element_text(set_.text, at);
  text += ">: ";
  text += description;
  fail_with(base::Error{std::move(text)});
}

// Writing the error text needs memory too; when even that fails, the text
// made ready at the start stands in.
void Evaluator::fail_out_of_memory() {
  try {
    fail(current_, "out of memory");
  } catch (const std::exception&) {
    failed_ = true;
    error_ = std::move(out_of_memory_);
  }
}

void Evaluator::fail_with(base::Error error) {
  if (failed_) return;
  failed_ = true;
  error_ = std::move(error);
}

}  // namespace tmpl::detail
