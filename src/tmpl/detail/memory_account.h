// The memory that one rendering's own texts and call frames hold at a time,
// against the budget of that rendering. Texts charge their allocation when it
// is made or grown and give it back when the last Value viewing them dies.
#pragma once

#include <cstddef>

namespace tmpl::detail {

class MemoryAccount {
 public:
  explicit MemoryAccount(std::size_t limit) : limit_(limit) {}
  MemoryAccount(const MemoryAccount&) = delete;
  MemoryAccount& operator=(const MemoryAccount&) = delete;

  // Takes `bytes` from the budget; false (and nothing taken) when they do
  // not fit.
  bool charge(std::size_t bytes) {
    if (bytes > limit_ - held_) return false;
    held_ += bytes;
    return true;
  }
  void release(std::size_t bytes) { held_ -= bytes; }

  std::size_t held() const { return held_; }
  std::size_t limit() const { return limit_; }

 private:
  std::size_t limit_;
  std::size_t held_ = 0;
};

}  // namespace tmpl::detail
