// Rendered text on its way to the sink: the many small pieces of a rendering
// are gathered in one block of fixed size, so that each costs one copy and
// the sink sees few, large writes.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace tmpl::detail {

class OutputBuffer {
 public:
  // Takes the block; until then there is no room. May throw std::bad_alloc.
  void allocate(std::size_t capacity) {
    bytes_ = std::make_unique_for_overwrite<char[]>(capacity);
    capacity_ = capacity;
    size_ = 0;
  }

  // Moves what is held into a block of `capacity` bytes, which must be
  // more than it holds. May throw std::bad_alloc; nothing changes then.
  void grow(std::size_t capacity) {
    auto larger = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(larger.get(), bytes_.get(), size_);
    bytes_ = std::move(larger);
    capacity_ = capacity;
  }

  // Appends `text`, which must fit in what is left of the block.
  void append(std::string_view text) {
    if (!text.empty()) std::memcpy(bytes_.get() + size_, text.data(), text.size());
    size_ += text.size();
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return std::string_view(bytes_.get(), size_); }
  void clear() { size_ = 0; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace tmpl::detail
