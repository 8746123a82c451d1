// The evaluator: runs a loaded template's code against a value and writes
// the text and printed values to a Sink as it goes. One loop over the
// instructions; calls of sub-templates push frames on the heap, not on the
// machine stack, so 100000 nested calls take a few megabytes and no input
// can exhaust the stack. One Evaluator serves one rendering; the code is
// shared and only read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "tmpl/detail/builtins.h"
#include "tmpl/detail/element.h"
#include "tmpl/detail/memory_account.h"
#include "tmpl/detail/output_buffer.h"
#include "tmpl/detail/template_set.h"
#include "tmpl/detail/value_stack.h"
#include "tmpl/template.h"
#include "tmpl/value.h"

namespace tmpl::detail {

// Sub-template calls may nest this deep; one more fails with "exceeded
// maximum template depth (100000)".
inline constexpr std::uint32_t kMaxTemplateDepth = 100000;

// Which field of a record type a name stands for, as one rendering has
// learnt it. The hint byte of each name in the code remembers the same, but
// a long template reaches most of its names once, before their hint is
// learnt; the same few names of the same few types come back all over it,
// and are remembered here. A name of up to 16 bytes is kept whole (its
// first and last eight, which overlap), so that a matching entry is that
// name; a longer one is compared again before its entry is trusted. Names
// whose entries fall on one slot take it from each other and are looked
// up again.
class FieldMemo {
 public:
  // The field remembered for `name` in `type`, or -1.
  [[gnu::always_inline]] int find(const RecordType& type, std::string_view name) const {
    const Entry key = key_of(type, name);
    const Entry& entry = entries_[slot_of(key)];
    if (!entry.same_key(key)) return -1;
    if (name.size() > 16 && type.fields[entry.field] != name) return -1;
    return static_cast<int>(entry.field);
  }
  void remember(const RecordType& type, std::string_view name, std::size_t field) {
    Entry key = key_of(type, name);
    key.field = static_cast<std::uint32_t>(field);
    entries_[slot_of(key)] = key;
  }

 private:
  // A name as remembered, and the field it stands for.
  struct Entry {
    const RecordType* type = nullptr;
    std::uint32_t size = 0;
    std::uint32_t field = 0;
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    bool same_key(const Entry& other) const {
      return type == other.type && size == other.size && head == other.head && tail == other.tail;
    }
  };
  static constexpr std::size_t kSlotBits = 7;

  [[gnu::always_inline]] static Entry key_of(const RecordType& type, std::string_view name) {
    Entry key{&type, static_cast<std::uint32_t>(name.size()), 0, 0, 0};
    const char* bytes = name.data();
    const std::size_t n = name.size();
    if (n >= 8) {
      key.head = load<std::uint64_t>(bytes);
      key.tail = load<std::uint64_t>(bytes + n - 8);
    } else if (n >= 4) {
      key.head = load<std::uint32_t>(bytes);
      key.tail = load<std::uint32_t>(bytes + n - 4);
    } else if (n > 0) {
      key.head = static_cast<unsigned char>(bytes[0]);
      key.tail = std::uint64_t{static_cast<unsigned char>(bytes[n / 2])} << 8 |
                 static_cast<unsigned char>(bytes[n - 1]);
    }
    return key;
  }
  template <typename Word>
  static Word load(const char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }
  static std::size_t slot_of(const Entry& key) {
    const std::uint64_t mixed =
        (key.head ^ (key.tail * 31) ^ key.size ^ reinterpret_cast<std::uintptr_t>(key.type)) *
        0x9E3779B97F4A7C15u;
    return mixed >> (64 - kSlotBits);
  }

  std::array<Entry, std::size_t{1} << kSlotBits> entries_{};
};

class Evaluator {
 public:
  Evaluator(const TemplateSet& set, Sink& sink, const RenderLimits& limits);
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  // Renders the main template with `data` as dot and $, then flushes the
  // sink (also after a failure).
  base::Status run(const Value& data);

 private:
  struct Frame {
    const std::uint8_t* return_to;
    std::size_t slot_base;
    std::uint32_t definition;
  };
  // A method whose arguments are being evaluated: its receiver is on the
  // value stack at `receiver`.
  struct PendingCall {
    const Method* method;
    std::size_t receiver;
  };
  enum class Outcome : std::uint8_t { Done, Failed };

  Outcome execute();
  // Failures of instructions, kept out of the loop.
  [[gnu::cold, gnu::noinline]] void fail_range_over(Element at, const Value& over);
  [[gnu::cold, gnu::noinline]] void fail_undefined_variable(Element written, Element at);
  [[gnu::cold, gnu::noinline]] void fail_nil_argument(Element at, std::size_t index);
  [[gnu::cold, gnu::noinline]] void fail_not_function(Element at);
  [[gnu::cold, gnu::noinline]] void fail_no_arguments(Element at);
  // Rare, and kept out of the loop for its text.
  [[gnu::noinline]] bool method_text(Element at, std::size_t index, std::string_view text);

  // Instructions that take more than a few lines.
  // Texts, the values printed most, are printed here; the others by
  // print_other(), so that the common case needs only a small frame.
  [[gnu::noinline]] bool print(Element at, const Value& value);
  [[gnu::noinline]] bool print_other(Element at, const Value& value);
  // A value that print() writes through a builder (records, lists, ...).
  [[gnu::noinline]] bool print_built(Element at, const Value& value);
  bool call(Element at, std::uint32_t definition);
  // The chain instruction `op` (Fields, PrintFields, Steps), whose
  // operands after its position start at `operands`. A chain that starts
  // from the stack starts from `variable` instead when one is given: the
  // variable that the instruction before it would have pushed.
  bool steps(Op op, const std::uint8_t* operands, std::uint32_t pos,
             const Value* variable = nullptr);
  // Whether the instruction at `at` is a chain that starts from the stack.
  static bool chain_from_stack(const std::uint8_t* at) {
    CodeReader in(at);
    const Op op = in.op();
    if (op != Op::Fields && op != Op::PrintFields && op != Op::Steps) return false;
    in.u32();               // pos
    return in.size() == 0;  // receiver: 0 for the top of the stack
  }
  // What steps() leaves to slower code: a chain from its step `i` on.
  [[gnu::noinline]] bool walk_chain(Op op, const std::uint8_t* operands, std::uint32_t pos,
                                    std::size_t i, const Value* current);
  bool print_chain(std::uint32_t pos, const Value& value);
  // A field whose hint did not tell where it is.
  [[gnu::noinline]] int find_field(const RecordType& type, std::string_view name,
                                   std::uint8_t& hint);
  // The failures of a chain, kept out of its loop.
  [[gnu::cold, gnu::noinline]] bool fail_not_method(Element at, std::string_view name);
  [[gnu::cold, gnu::noinline]] bool fail_arg_count(Element at, const Method& method,
                                                   std::size_t given);
  [[gnu::cold, gnu::noinline]] bool fail_no_field(Element at, std::string_view name,
                                                  const Value& value);
  bool call_method_now(Element at, const Value& receiver, const Method& method,
                       std::span<const Value> args, Value& result);
  bool method_constant(Element at, std::size_t index, const Value& constant,
                       std::string_view found);
  bool method_number(Element at, std::size_t index, double float_value, std::int64_t int_value,
                     bool whole);
  bool check_method_arg(Element at, std::size_t index);
  [[gnu::cold, gnu::noinline]] void fail_format(std::uint32_t pos, FormatArg form);
  bool call_method(Element at, std::size_t args, bool final);
  bool call_builtin(Element at, Builtin fn, std::size_t args, bool final);
  const Value* variable(std::uint32_t link);
  const Value* variable_in(std::uint32_t slot_index);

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
  bool step_bound_failed(Element at);
  bool build_failed(Element at, BuildFailure failure);

  // Output: pieces shorter than kDirectWriteBytes gather in a block, which
  // goes to the sink once it holds block_bytes_; longer texts go to the
  // sink directly. Inlined wherever it is used: most instructions end in
  // it, and as a call it cost more than its own work.
  //
  // The block holds kFirstBlockBytes, and grows once to kBlockBytes when a
  // rendering first fills it: most renderings write a few KiB and never
  // take the larger block's memory, and a long one hands the sink blocks
  // that a file takes in a good deal less time than four of 64 KiB (two
  // node files of 4.5 MB written at once were done 3 ms sooner).
  static constexpr std::size_t kFirstBlockBytes = std::size_t{64} * 1024;
  static constexpr std::size_t kBlockBytes = kSinkBlockBytes;
  static constexpr std::size_t kDirectWriteBytes = std::size_t{4} * 1024;
  [[gnu::always_inline]] bool emit(Element at, std::string_view text) {
    if (!charge_work(at, text.size())) return false;
    if (text.size() >= kDirectWriteBytes) return write_direct(text);
    buffer_.append(text);
    return buffer_.size() < block_bytes_ || block_full();
  }
  // Bytes [pos, pos + length) of the template's own text, as emit() would
  // write them. Most pieces are short, and the template's text goes on
  // after them: those are copied as a block of fixed size (see
  // OutputBuffer::append_short()).
  [[gnu::always_inline]] bool emit_template_text(Element at, std::size_t pos, std::size_t length) {
    if (length > OutputBuffer::kShortBytes || set_.text.size() - pos < OutputBuffer::kShortBytes) {
      return emit(at, text_at(pos, length));
    }
    if (!charge_work(at, length)) return false;
    buffer_.append_short(text_at(pos, length));
    return buffer_.size() < block_bytes_ || block_full();
  }
  bool write_direct(std::string_view text);
  bool block_full();
  bool write_buffer();

  // The full error text for a failure at `at`.
  void fail(Element at, std::string_view description);
  void fail_with(base::Error error);
  void fail_out_of_memory();
  // Bytes of the template's text that the code refers to (always within it).
  std::string_view text_at(std::size_t offset, std::size_t length) const {
    return std::string_view(set_.text.data() + offset, length);
  }
  // Bytes of the pool of literal texts that the code refers to.
  std::string_view pooled_at(std::size_t offset, std::size_t length) const {
    return std::string_view(set_.pool).substr(offset, length);
  }
  Value& slot(std::size_t index) { return frame_slots_[index]; }
  // Makes room for `count` more slots, and a frame, under the memory budget.
  bool room_for_call(Element at, std::size_t count);
  // Grows the room of the slots to hold `needed` of them; false when the
  // memory budget has no room for that.
  bool grow_slots(std::size_t needed);

  const TemplateSet& set_;
  Sink& sink_;
  const RenderLimits limits_;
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
  const std::uint8_t* pc_ = nullptr;
  Element current_{Element::Kind::Action, 0};  // the element of the instruction running
  std::uint64_t steps_left_;
  std::uint64_t work_ = 0;
  OutputBuffer buffer_;
  std::size_t block_bytes_ = kFirstBlockBytes;  // what the block holds before it goes out
  bool block_grown_ = false;                    // whether it was grown, or tried to
  std::unique_ptr<FieldMemo> fields_;           // on the heap: 4 KiB is much for a stack frame
  bool failed_ = false;
  base::Error error_;
  base::Error out_of_memory_;
};

}  // namespace tmpl::detail
