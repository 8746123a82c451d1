// Running deeply recursive work (parsing nested constructs, rendering nested
// template calls) on a thread of its own with a large stack, so that the
// depth limits of the engine, not the size of the caller's stack, decide how
// deep it may go. Only the stack pages that the work touches take memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>

#include "base/result.h"

namespace tmpl {

// How many bytes of the current thread's stack lie between `base` (the
// frame address of an outer frame) and the current frame.
inline std::size_t stack_used_since(const void* base) {
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  auto start = reinterpret_cast<std::uintptr_t>(base);
  return start > here ? start - here : here - start;
}

// The part of a stack that recursion may use: `budget` bytes below `base`.
struct StackLimit {
  const void* base = nullptr;  // none: no limit
  std::size_t budget = std::numeric_limits<std::size_t>::max();

  bool exhausted() const { return base != nullptr && stack_used_since(base) > budget; }
};

// Runs `work` on a new thread with a stack of `stack_bytes` (four times as
// much in sanitizer builds, whose frames are much larger; or less, down to
// 8 MB, when the system refuses that much) and waits for it. `work` gets
// the limit to keep its recursion within; it leaves room for the calls that
// the deepest frame still makes. Fails only when no thread can be started.
base::Status run_on_large_stack(std::size_t stack_bytes,
                                const std::function<void(const StackLimit&)>& work);

}  // namespace tmpl
