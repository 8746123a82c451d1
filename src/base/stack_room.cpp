/*
 * Looks up the lowest address of the thread's stack once, then answers each query by subtracting
 * it from the address of the current frame.
 */
#include "base/stack_room.h"

#include <pthread.h>

namespace base {

StackRoom StackRoom::of_current_thread() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return StackRoom(0);
  void* lowest = nullptr;
  std::size_t size = 0;
  int got = pthread_attr_getstack(&attributes, &lowest, &size);
  pthread_attr_destroy(&attributes);
  if (got != 0) return StackRoom(0);
  return StackRoom(reinterpret_cast<std::uintptr_t>(lowest));
}

bool StackRoom::has(std::size_t bytes) const {
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  // Unmeasured: trust the fixed nesting bounds of the caller alone.
  if (lowest_ == 0) return true;
  // Compared first because the subtraction is unsigned: with `here` below `lowest_` it would wrap
  // to a huge size.
  return here > lowest_ && here - lowest_ > bytes;
}

}  // namespace base
