// The evaluator's stack of values: the operands of the commands being
// evaluated and the values of pipelines in progress. Every entry above the
// top holds nothing (an absent Value), so that pushing and popping are plain
// assignments; the room doubles when it runs out.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "tmpl/detail/value_access.h"
#include "tmpl/value.h"

namespace tmpl::detail {

class ValueStack {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Value& top() { return items_[size_ - 1]; }
  Value& operator[](std::size_t index) { return items_[index]; }
  Value* data() { return items_.get(); }

  // May throw std::bad_alloc when the room has to grow. Inlined: the
  // evaluator pushes in most of its instructions.
  [[gnu::always_inline]] void push(const Value& value) {
    if (size_ == capacity_) grow();
    ValueAccess::copy_into_empty(items_[size_++], value);
  }
  [[gnu::always_inline]] void push(Value&& value) {
    if (size_ == capacity_) grow();
    items_[size_++] = std::move(value);
  }
  // Room for one more push, as that push would make it.
  void make_room() {
    if (size_ == capacity_) grow();
  }
  // Takes the top off the stack.
  Value pop() { return std::move(items_[--size_]); }
  // Drops the top.
  void drop() { ValueAccess::make_absent(items_[--size_]); }
  // Drops entries until `size` are left.
  void truncate(std::size_t size) {
    while (size_ > size) drop();
  }

 private:
  static constexpr std::size_t kFirstCapacity = 64;

  [[gnu::noinline]] void grow() {
    const std::size_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
    auto items = std::make_unique<Value[]>(capacity);
    for (std::size_t i = 0; i < size_; ++i) items[i] = std::move(items_[i]);
    items_ = std::move(items);
    capacity_ = capacity;
  }

  std::unique_ptr<Value[]> items_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tmpl::detail
