// A stack whose popped entries stay in memory for the next push to reuse:
// entries that hold vectors keep their room, so that opening and closing
// the same kind of construct over and over allocates nothing once the
// deepest nesting has been seen.
#pragma once

#include <cstddef>
#include <vector>

namespace tmpl::detail {

template <typename T>
class RecycledStack {
 public:
  // The new top: a fresh entry, or one popped before and holding what it
  // held then, for the caller to set. May throw std::bad_alloc.
  T& push() {
    if (size_ == items_.size()) items_.emplace_back();
    return items_[size_++];
  }
  void pop() { --size_; }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  T& back() { return items_[size_ - 1]; }
  const T& back() const { return items_[size_ - 1]; }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }

 private:
  std::vector<T> items_;
  std::size_t size_ = 0;
};

}  // namespace tmpl::detail
