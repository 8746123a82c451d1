// How much of the calling thread's stack is left, so that code which recurses
// on its input can stop with an error before the stack runs out, whatever
// `ulimit -s` allows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace base {

class StackRoom {
 public:
  // Measures the stack of the calling thread. Use the result on that thread
  // only.
  static StackRoom of_current_thread();

  // Whether more than `bytes` of stack are left below the caller's frame.
  bool has(std::size_t bytes) const;

 private:
  explicit StackRoom(std::uintptr_t lowest) : lowest_(lowest) {}
  std::uintptr_t lowest_;  // lowest usable address; 0 when it could not be measured
};

}  // namespace base
