// Runs a piece of a test on a thread whose stack is only as large as asked,
// to show that loading and rendering never need more than a little of it.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace tmpl::stack_test {

// Runs `work` on a thread with a stack of `bytes` and waits for it; false
// when no such thread could be started.
inline bool run_with_stack(std::size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attributes, bytes) == 0;
  pthread_t thread{};
  auto start = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ok = ok &&
       pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attributes);
  if (ok) pthread_join(thread, nullptr);
  return ok;
}

}  // namespace tmpl::stack_test
