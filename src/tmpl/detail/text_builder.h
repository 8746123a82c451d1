// A text under construction by printing, formatting and escaping, with the
// bounds of the rendering that builds it: its memory is charged to the
// rendering's MemoryAccount as it grows, and it stops at a number of bytes
// (the work the rendering may still do). Past a bound, or when memory cannot
// be had, the builder drops every further byte and says why; the caller
// turns that into a rendering failure. The finished text becomes a Value
// without a copy.
//
// A builder made without an account is bounded by nothing (error texts,
// tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/stack_room.h"
#include "tmpl/value.h"

namespace tmpl::detail {

class MemoryAccount;

// The stack left on the rendering's thread, measured the first time it is
// asked for (measuring reads the process's memory map: not free).
class StackMeasure {
 public:
  bool has(std::size_t bytes) {
    if (!room_) room_ = base::StackRoom::of_current_thread();
    return room_->has(bytes);
  }

 private:
  std::optional<base::StackRoom> room_;
};

enum class BuildFailure : std::uint8_t {
  None,
  Memory,       // the rendering's memory budget
  Work,         // the bytes the rendering may still build
  OutOfMemory,  // the system refused an allocation
  Stack,        // values nested deeper than the stack allows
};

class TextBuilder {
 public:
  TextBuilder() = default;
  TextBuilder(MemoryAccount* account, std::size_t max_bytes, StackMeasure* stack)
      : account_(account), max_bytes_(max_bytes), stack_(stack) {}
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;
  ~TextBuilder();

  void append(std::string_view s) {
    if (room_for(s.size())) {
      if (!s.empty()) std::char_traits<char>::copy(data_ + size_, s.data(), s.size());
      size_ += s.size();
    } else if (keeps_what_fits_) {
      append_what_fits(s);
    }
  }
  void append(const char* s, std::size_t n) { append(std::string_view(s, n)); }
  void append(std::size_t n, char c) {
    if (room_for(n)) {
      std::char_traits<char>::assign(data_ + size_, n, c);
      size_ += n;
    } else {
      cut_if_kept();
    }
  }
  void push_back(char c) {
    if (size_ < capacity_ || room_for(1)) data_[size_++] = c;
  }
  TextBuilder& operator+=(std::string_view s) {
    append(s);
    return *this;
  }
  TextBuilder& operator+=(char c) {
    push_back(c);
    return *this;
  }
  // Inserts `n` copies of `c` before byte `pos`.
  void insert(std::size_t pos, std::size_t n, char c);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return std::string_view(data_, size_); }
  char back() const { return data_[size_ - 1]; }

  // Why bytes were dropped; None while the text is whole.
  BuildFailure failure() const { return failure_; }
  bool failed() const { return failure_ != BuildFailure::None; }
  void fail(BuildFailure why) {
    if (failure_ == BuildFailure::None) failure_ = why;
  }
  // Printing goes one level deeper into nested lists and records; false
  // (and the builder failed) when the stack has no room for that.
  bool enter_nested() {
    if (++nesting_ <= kShallowNesting || stack_ == nullptr || stack_->has(kNestedLevelStack)) {
      return true;
    }
    fail(BuildFailure::Stack);
    return false;
  }
  void leave_nested() { --nesting_; }

  // From now on, a text that passes the builder's bound leaves the part of
  // it that fits, and nothing more is taken after it: for showing a value
  // cut short in a message. Takes the room for the whole bound at once.
  void keep_what_fits();

  // The text built, as a Value that keeps its memory charged until it dies.
  Value take_value();
  std::string take_string() { return std::string(view()); }

 private:
  bool room_for(std::size_t n) {
    if (n <= capacity_ - size_) return true;
    return grow(n);
  }
  bool grow(std::size_t n);
  void append_what_fits(std::string_view s);
  // When the builder keeps what fits, nothing more fits after a text that
  // did not: the text is cut here, so no later piece lands after a gap.
  void cut_if_kept() {
    if (keeps_what_fits_) capacity_ = size_;
  }

  char* allocation_ = nullptr;  // room for a text block's header, then the bytes
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t charged_ = 0;
  MemoryAccount* account_ = nullptr;
  std::size_t max_bytes_ = std::numeric_limits<std::size_t>::max();
  // Values nested this deep print without asking for the stack; beyond, each
  // level wants this much of it.
  static constexpr std::size_t kShallowNesting = 64;
  static constexpr std::size_t kNestedLevelStack = 16 * 1024;
  StackMeasure* stack_ = nullptr;
  std::size_t nesting_ = 0;
  BuildFailure failure_ = BuildFailure::None;
  bool keeps_what_fits_ = false;
};

}  // namespace tmpl::detail
