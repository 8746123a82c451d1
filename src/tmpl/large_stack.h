// Running deeply recursive work (parsing nested constructs, rendering nested
// template calls) on a thread of its own with a large stack, so that the
// depth limits of the engine, not the size of the caller's stack, decide how
// deep it may go. Only the stack pages that the work touches take memory.
#pragma once

#include <cstddef>
#include <functional>

#include "base/result.h"

namespace tmpl {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for
// it to finish. Fails only when the thread cannot be started.
base::Status run_on_large_stack(std::size_t stack_bytes, const std::function<void()>& work);

// How many bytes of the current thread's stack lie between `base` (the
// address of a local variable of an outer frame) and the current frame.
std::size_t stack_used_since(const void* base);

}  // namespace tmpl
