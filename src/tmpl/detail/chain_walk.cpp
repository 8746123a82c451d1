// The evaluator's field chains (.A.B, $x.A, (pipeline).A), the methods they
// call, the arguments of those calls, built-in functions and variables.
#include <algorithm>
#include <cstring>

#include "tmpl/detail/evaluator.h"
#include "tmpl/detail/failure_texts.h"
#include "tmpl/detail/literal.h"
#include "tmpl/detail/value_access.h"

namespace tmpl::detail {
namespace {

// What one instruction counts against the work bound (as in the loop).
constexpr std::uint64_t kInstructionWork = 8;

// Bytes [at, at+N) of `s` as one number, for comparing.
template <typename Word>
Word word_at(std::string_view s, std::size_t at) {
  Word word;
  std::memcpy(&word, s.data() + at, sizeof word);
  return word;
}

// Whether two names are the same. Names are short: comparing them here a
// word at a time (the last word overlapping the one before) costs less
// than a call of memcmp.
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

// Where a name of a field chain stands in a record type: a field index or a
// method (fields are looked at first), or neither.
struct Member {
  int field = -1;
  const Method* method = nullptr;
};

Member find_member(const RecordType& type, std::string_view name) {
  for (std::size_t i = 0; i < type.fields.size(); ++i) {
    if (same_name(type.fields[i], name)) return Member{static_cast<int>(i), nullptr};
  }
  for (const Method& method : type.methods) {
    if (same_name(method.name, name)) return Member{-1, &method};
  }
  return Member{};
}

}  // namespace

// ---- chains ----

Evaluator::Chain Evaluator::read_chain(Op op, CodeReader& in) {
  static_assert(layout_of(Op::Fields).count == layout_of(Op::PrintFields).count);
  Chain chain{op, 0, 0, nullptr, 0, kNotCalled, false, 0};
  std::size_t names = 0;
  if (op == Op::Steps) {
    const auto [pos, receiver, after, call, final, skip, count] = operands<Op::Steps>(in);
    chain = Chain{op, pos, receiver, nullptr, count, call, final != 0, skip};
    names = after;
  } else {
    const auto [pos, receiver, after, count] = operands<Op::Fields>(in);
    chain = Chain{op, pos, receiver, nullptr, count, kNotCalled, false, 0};
    names = after;
  }
  chain.names = set_.text.data() + chain.pos + names + 1;  // past the first name's dot
  return chain;
}

bool Evaluator::chain_from_stack(Next at) {
  CodeReader in(at);
  const Op op = in.op();
  if (op != Op::Fields && op != Op::PrintFields && op != Op::Steps) return false;
  static_assert(layout_of(Op::Steps).index_of("receiver") == 1 &&
                layout_of(Op::Fields).index_of("receiver") == 1);
  return in.read<Op::Fields, 2>().get<1>() == 0;  // receiver: 0 for the top of the stack
}

// Selects the field names of a chain one after the other, starting at the
// value on top of the stack, in a slot or in a variable. A method among
// them is called; the last one, when the chain is called with arguments, is
// left pending for them. An absent value gives absent all along the chain.
// The chain's value goes on the stack (in place of the one it started from
// on the stack), or for PrintFields is printed as a Print instruction would.
// Fields are walked by pointer, without copying a Value.
Evaluator::Next Evaluator::walk_chain(Op op, CodeReader& in, const Value* variable) {
  const Chain chain = read_chain(op, in);
  const Element at{Element::Kind::Operand, chain.pos};
  current_ = at;
  if (!charge_work(at, chain.count)) return nullptr;
  const bool on_stack = chain.receiver == 0 && variable == nullptr;
  const bool called = chain.call != kNotCalled;
  const Value* current = variable != nullptr ? variable
                         : on_stack          ? &stack_.top()
                                             : &slot(chain.receiver - 1);
  Value held;  // a method's result, which `current` views then
  const char* name = chain.names;
  for (std::size_t i = 0; i < chain.count; ++i) {
    const std::size_t length = in.repeated<Op::Fields>();
    const std::string_view step(name, length);
    name += length + 1;
    const bool last = i + 1 == chain.count;
    if (current->is_absent()) return end_chain_at_nil(chain, on_stack, in, chain.count - i - 1);
    if (current->kind() != Kind::Record) {
      fail_no_field(at, step, *current);
      return nullptr;
    }
    const RecordData& record = ValueAccess::record(*current);
    const Member member = find_member(*record.type, step);
    if (member.field >= 0) {
      if (last && called) {
        fail_not_method(at, step);
        return nullptr;
      }
      current = &record.fields[static_cast<std::size_t>(member.field)];
      continue;
    }
    if (member.method == nullptr) {
      fail_no_field(at, step, *current);
      return nullptr;
    }
    if (last && called) return call_chain_method(chain, on_stack, *member.method, *current, in);
    if (!member.method->params.empty()) {
      fail_arg_count(at, *member.method, 0);
      return nullptr;
    }
    Value result;
    if (!call_method_now(at, *current, *member.method, {}, result)) return nullptr;
    held = std::move(result);
    current = &held;
  }
  return end_chain(chain, on_stack, *current) ? in.at() : nullptr;
}

// The chain's value, as its instruction leaves it.
bool Evaluator::end_chain(const Chain& chain, bool on_stack, const Value& value) {
  if (chain.op == Op::PrintFields) {
    if (!print_chain(chain.pos, value)) return false;
    if (on_stack) stack_.drop();
    return true;
  }
  if (!on_stack) {
    stack_.push(value);
    return true;
  }
  // The value may live in the record on top: copied out before that goes.
  Value copy = value;
  stack_.top() = std::move(copy);
  return true;
}

// The chain met an absent value with `left` names still to read: its value
// is absent, and a chain its command calls skips the call (and drops the
// piped value).
Evaluator::Next Evaluator::end_chain_at_nil(const Chain& chain, bool on_stack, CodeReader& in,
                                            std::size_t left) {
  for (; left > 0; --left) in.repeated<Op::Fields>();
  Next next = in.at();
  if (on_stack) stack_.drop();
  if (chain.call != kNotCalled) {
    if (chain.final) stack_.drop();
    next = code_at(chain.skip);
  }
  if (chain.op == Op::PrintFields) return print_chain(chain.pos, Value()) ? next : nullptr;
  stack_.push(Value());
  return next;
}

// The chain's last name is a method that its command calls: the receiver
// goes on the stack, in place of the chain's start when that was there, and
// the call waits for its arguments.
Evaluator::Next Evaluator::call_chain_method(const Chain& chain, bool on_stack,
                                             const Method& method, const Value& receiver,
                                             CodeReader& in) {
  const std::size_t given = chain.call + (chain.final ? 1 : 0);
  if (given != method.params.size()) {
    fail_arg_count(Element{Element::Kind::Operand, chain.pos}, method, given);
    return nullptr;
  }
  if (on_stack) {
    Value copy = receiver;
    stack_.top() = std::move(copy);
  } else {
    stack_.push(receiver);
  }
  pending_.push_back(PendingCall{&method, stack_.size() - 1});
  return in.at();
}

// What a Print right after the chain would do, with its dispatch counted.
bool Evaluator::print_chain(std::uint32_t pos, const Value& value) {
  work_ += kInstructionWork;
  const Element at{Element::Kind::Command, pos};
  return count_step(at) && print(at, value);
}

// ---- methods ----

bool Evaluator::call_method_now(Element at, const Value& receiver, const Method& method,
                                std::span<const Value> args, Value& result) {
  base::Result<Value> called = method.call(receiver, args);
  if (!called) {
    fail(at, failure_text::call_failure(method.name, called.error().text));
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
  if (!number_fits(param, whole, int_value)) {
    return fail_wrong_constant(at, param, element_text(set_.text, at));
  }
  if (param == Kind::Float) {
    stack_.push(Value::real(float_value));
  } else if (param == Kind::Int) {
    stack_.push(Value::integer(int_value));
  } else {
    stack_.push(Value::byte(static_cast<std::uint8_t>(int_value)));
  }
  return true;
}

bool Evaluator::method_constant(Element at, std::size_t index, const Value& constant,
                                std::string_view found) {
  const Kind param = pending_.back().method->params[index];
  if (constant.kind() == param) {
    stack_.push(constant);
    return true;
  }
  return fail_wrong_constant(at, param, found);
}

// A text constant for a method parameter, `text` its value.
bool Evaluator::method_text(Element at, std::size_t index, std::string_view text) {
  return method_constant(at, index, ValueAccess::borrowed_text(text), element_text(set_.text, at));
}

bool Evaluator::check_method_arg(Element at, std::size_t index) {
  const Kind param = pending_.back().method->params[index];
  const Value& value = stack_.top();
  return value.kind() == param || fail_wrong_kind(at, value, param);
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
    if (piped.kind() != method.params.back())
      return fail_wrong_kind(at, piped, method.params.back());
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

// ---- built-in functions ----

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

// ---- variables ----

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

}  // namespace tmpl::detail
