// The evaluator: runs a loaded template's code against a value and writes
// the text and printed values to a Sink as it goes. One loop over the
// instructions, with one program counter; calls of sub-templates push frames
// on the heap, not on the machine stack, so 100000 nested calls take a few
// megabytes and no input can exhaust the stack. One Evaluator serves one
// rendering; the code is shared and only read.
//
// Its parts: evaluator.cpp holds the loop, sub-template calls and the
// output; chain_walk.cpp the walk of field chains, method calls and
// variables; render_failures.cpp the texts of the failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "tmpl/detail/builtins.h"
#include "tmpl/detail/code.h"
#include "tmpl/detail/element.h"
#include "tmpl/detail/memory_account.h"
#include "tmpl/detail/observed_render.h"
#include "tmpl/detail/output_buffer.h"
#include "tmpl/detail/template_set.h"
#include "tmpl/detail/value_stack.h"
#include "tmpl/template.h"
#include "tmpl/value.h"

namespace tmpl::detail {

// Sub-template calls may nest this deep; one more fails with "exceeded
// maximum template depth (100000)".
inline constexpr std::uint32_t kMaxTemplateDepth = 100000;

class Evaluator {
 public:
  // `observer`, when given, is told of every element reached.
  Evaluator(const TemplateSet& set, Sink& sink, const RenderLimits& limits,
            ElementObserver* observer = nullptr);
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  // Renders the main template with `data` as dot and $, then flushes the
  // sink (also after a failure).
  base::Status run(const Value& data);

 private:
  // Where the code goes on: the next instruction to run, or nullptr when
  // the rendering failed (the failure is recorded).
  using Next = const std::uint8_t*;

  struct Frame {
    Next return_to;
    std::size_t slot_base;
    std::uint32_t definition;
  };
  // A method whose arguments are being evaluated: its receiver is on the
  // value stack at `receiver`.
  struct PendingCall {
    const Method* method;
    std::size_t receiver;
  };
  // The operands of a chain instruction (Fields, PrintFields, Steps).
  struct Chain {
    Op op;
    std::uint32_t pos;
    std::size_t receiver;  // the slot plus one it starts from; 0: the top of the stack
    const char* names;     // its first name, in the template's text
    std::size_t count;     // its names
    std::uint32_t call;    // Steps: the arguments it is called with, or kNotCalled
    bool final;            // Steps: the piped value is one of them, the last
    std::uint32_t skip;    // Steps: where the code goes on when the chain meets nil
  };
  enum class Outcome : std::uint8_t { Done, Failed };

  // The operands of instruction `op`, whose opcode `in` has read; the
  // observer, if any, is told of the element that `op` carries.
  template <Op op>
  [[gnu::always_inline]] Operands<op> operands(CodeReader& in) {
    const Operands<op> read = in.read<op>();
    if constexpr (has_pos(op)) {
      if (observer_ != nullptr) [[unlikely]]
        observer_->reached(read.template get<0>());
    }
    return read;
  }

  // The loop (evaluator.cpp).
  Outcome execute();
  // Inlined into the loop, their one caller.
  [[gnu::always_inline]] inline Next load_variable(Op op, CodeReader& in);
  [[gnu::always_inline]] inline Next range_next(CodeReader& in);
  Next method_argument(Op op, CodeReader& in);
  Next and_or(CodeReader& in);
  [[gnu::cold, gnu::noinline]] void fail_instruction(Op op, CodeReader& in);
  Next call(Element at, std::uint32_t definition, Next return_to);
  bool room_for_call(Element at, std::size_t count);
  bool grow_slots(std::size_t needed);
  // Texts, the values printed most, are printed here; the others by
  // print_other(), so that the common case needs only a small frame.
  [[gnu::noinline]] bool print(Element at, const Value& value);
  [[gnu::noinline]] bool print_other(Element at, const Value& value);
  // A value that print() writes through a builder (records, lists, ...).
  [[gnu::noinline]] bool print_built(Element at, const Value& value);

  // Chains, methods and variables (chain_walk.cpp).
  [[gnu::always_inline]] inline Chain read_chain(Op op, CodeReader& in);
  // Whether the instruction at `at` is a chain that starts from the stack.
  static bool chain_from_stack(Next at);
  // Walks the chain of the instruction that `in` has read the opcode `op`
  // of, from `variable` when given (the variable that the instruction
  // before it would have pushed) or else from its receiver.
  Next walk_chain(Op op, CodeReader& in, const Value* variable);
  [[gnu::always_inline]] inline bool end_chain(const Chain& chain, bool on_stack,
                                               const Value& value);
  Next end_chain_at_nil(const Chain& chain, bool on_stack, CodeReader& in, std::size_t left);
  Next call_chain_method(const Chain& chain, bool on_stack, const Method& method,
                         const Value& receiver, CodeReader& in);
  bool print_chain(std::uint32_t pos, const Value& value);
  bool call_method_now(Element at, const Value& receiver, const Method& method,
                       std::span<const Value> args, Value& result);
  bool method_constant(Element at, std::size_t index, const Value& constant,
                       std::string_view found);
  [[gnu::noinline]] bool method_text(Element at, std::size_t index, std::string_view text);
  bool method_number(Element at, std::size_t index, double float_value, std::int64_t int_value,
                     bool whole);
  bool check_method_arg(Element at, std::size_t index);
  bool call_method(Element at, std::size_t args, bool final);
  bool call_builtin(Element at, Builtin fn, std::size_t args, bool final);
  const Value* variable(std::uint32_t link);
  const Value* variable_in(std::uint32_t slot_index);

  // Failures (render_failures.cpp), kept out of the loop.
  [[gnu::cold, gnu::noinline]] void fail_range_over(Element at, const Value& over);
  [[gnu::cold, gnu::noinline]] void fail_undefined_variable(Element written, Element at);
  [[gnu::cold, gnu::noinline]] void fail_nil_argument(Element at, std::size_t index);
  [[gnu::cold, gnu::noinline]] void fail_not_function(Element at);
  [[gnu::cold, gnu::noinline]] void fail_no_arguments(Element at);
  [[gnu::cold, gnu::noinline]] void fail_no_template(Element at);
  [[gnu::cold, gnu::noinline]] void fail_depth(Element at);
  [[gnu::cold, gnu::noinline]] void fail_not_method(Element at, std::string_view name);
  [[gnu::cold, gnu::noinline]] void fail_arg_count(Element at, const Method& method,
                                                   std::size_t given);
  [[gnu::cold, gnu::noinline]] void fail_no_field(Element at, std::string_view name,
                                                  const Value& value);
  // These two give false, for `return ok || fail_...(...)`.
  [[gnu::cold, gnu::noinline]] bool fail_wrong_kind(Element at, const Value& value, Kind kind);
  [[gnu::cold, gnu::noinline]] bool fail_wrong_constant(Element at, Kind kind,
                                                        std::string_view found);
  [[gnu::cold, gnu::noinline]] void fail_format(std::uint32_t pos, FormatArg form);
  bool step_bound_failed(Element at);
  bool build_failed(Element at, BuildFailure failure);
  // The full error text for a failure at `at`.
  void fail(Element at, std::string_view description);
  void fail_with(base::Error error);
  void fail_out_of_memory();

  // Bounds.
  bool count_step(Element at) {
    current_ = at;
    if (steps_left_ == 0 || work_ > limits_.max_work) return step_bound_failed(at);
    --steps_left_;
    return true;
  }
  bool charge_work(Element at, std::uint64_t units) {
    work_ += units;
    return work_ <= limits_.max_work || build_failed(at, BuildFailure::Work);
  }

  // Output: pieces shorter than kDirectWriteBytes gather in a block, which
  // goes to the sink once it holds block_bytes_; longer texts go to the
  // sink directly. Inlined wherever it is used: most instructions end in it.
  //
  // The block holds kFirstBlockBytes, and grows once to kBlockBytes when a
  // rendering first fills it: most renderings write a few KiB and never
  // take the larger block's memory.
  static constexpr std::size_t kFirstBlockBytes = std::size_t{64} * 1024;
  static constexpr std::size_t kBlockBytes = kSinkBlockBytes;
  static constexpr std::size_t kDirectWriteBytes = std::size_t{4} * 1024;
  [[gnu::always_inline]] bool emit(Element at, std::string_view text) {
    if (!charge_work(at, text.size())) return false;
    if (text.size() >= kDirectWriteBytes) return write_direct(text);
    buffer_.append(text);
    return buffer_.size() < block_bytes_ || block_full();
  }
  bool write_direct(std::string_view text);
  bool block_full();
  bool write_buffer();

  // Bytes of the template's text that the code refers to (always within it).
  std::string_view text_at(std::size_t offset, std::size_t length) const {
    return std::string_view(set_.text.data() + offset, length);
  }
  // Bytes of the pool of literal texts that the code refers to.
  std::string_view pooled_at(std::size_t offset, std::size_t length) const {
    return std::string_view(set_.pool).substr(offset, length);
  }
  Next code_at(std::uint32_t offset) const { return set_.code.data() + offset; }
  Value& slot(std::size_t index) { return frame_slots_[index]; }

  const TemplateSet& set_;
  Sink& sink_;
  const RenderLimits limits_;
  ElementObserver* const observer_;
  StackMeasure stack_room_;
  MemoryAccount memory_;  // declared before every Value this rendering holds
  Value root_;
  ValueStack stack_;
  std::vector<Value> slots_;
  // The slots of the running definition, within slots_: set at each call
  // and return (the room of slots_ only grows before a call's slots are
  // added).
  Value* frame_slots_ = nullptr;
  std::vector<Frame> frames_;
  std::vector<PendingCall> pending_;
  Element current_{Element::Kind::Action, 0};  // the element of the instruction running
  std::uint64_t steps_left_;
  std::uint64_t work_ = 0;
  OutputBuffer buffer_;
  std::size_t block_bytes_ = kFirstBlockBytes;  // what the block holds before it goes out
  bool block_grown_ = false;                    // whether it was grown, or tried to
  bool failed_ = false;
  base::Error error_;
  base::Error out_of_memory_;
};

}  // namespace tmpl::detail
