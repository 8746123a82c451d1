#include "tmpl/large_stack.h"

#include <pthread.h>

#include <cstdint>
#include <string>
#include <system_error>

namespace tmpl {
namespace {

void* run_work(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

base::Error thread_error(int code) {
  return base::Error{"cannot start a rendering thread: " + std::system_category().message(code)};
}

}  // namespace

base::Status run_on_large_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (int rc = pthread_attr_init(&attributes); rc != 0) return thread_error(rc);
  int rc = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  if (rc == 0) {
    rc = pthread_create(&thread, &attributes, run_work, const_cast<std::function<void()>*>(&work));
  }
  pthread_attr_destroy(&attributes);
  if (rc != 0) return thread_error(rc);
  pthread_join(thread, nullptr);
  return {};
}

std::size_t stack_used_since(const void* base) {
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  auto start = reinterpret_cast<std::uintptr_t>(base);
  return start > here ? start - here : here - start;
}

}  // namespace tmpl
