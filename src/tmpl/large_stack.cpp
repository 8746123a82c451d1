#include "tmpl/large_stack.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

namespace tmpl {
namespace {

constexpr std::size_t kSmallestStack = std::size_t{8} << 20;

// Sanitizer builds have much larger frames: the same depth needs more stack.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kFrameGrowth = 4;
#else
constexpr std::size_t kFrameGrowth = 1;
#endif
constexpr std::size_t kMostReserved = std::size_t{16} << 20;

struct Job {
  const std::function<void(const StackLimit&)>* work;
  std::size_t stack_bytes;
};

void* run_job(void* arg) {
  const Job& job = *static_cast<const Job*>(arg);
  std::size_t reserved = std::min(kMostReserved, job.stack_bytes / 4);
  (*job.work)(StackLimit{__builtin_frame_address(0), job.stack_bytes - reserved});
  return nullptr;
}

// Starts `job` on a thread with its stack size and waits for it; gives the
// error code of a failed start.
int run_thread(Job& job) {
  pthread_attr_t attributes;
  if (int rc = pthread_attr_init(&attributes); rc != 0) return rc;
  int rc = pthread_attr_setstacksize(&attributes, job.stack_bytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attributes, run_job, &job);
  pthread_attr_destroy(&attributes);
  if (rc == 0) pthread_join(thread, nullptr);
  return rc;
}

}  // namespace

base::Status run_on_large_stack(std::size_t stack_bytes,
                                const std::function<void(const StackLimit&)>& work) {
  Job job{&work, std::max(stack_bytes * kFrameGrowth, kSmallestStack)};
  for (;;) {
    int rc = run_thread(job);
    if (rc == 0) return {};
    bool too_big = rc == EAGAIN || rc == ENOMEM || rc == EINVAL;
    if (!too_big || job.stack_bytes / 2 < kSmallestStack) {
      return base::Error{"cannot start a thread for the template engine: " +
                         std::system_category().message(rc)};
    }
    job.stack_bytes /= 2;
  }
}

}  // namespace tmpl
