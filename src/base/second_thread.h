// Work run on a second thread, to finish a long job sooner on a machine with
// more than one core. Nothing depends on it: when the system starts no
// thread, or limits the process's memory, the caller does the work itself.
#pragma once

#include <pthread.h>

#include <cstddef>

namespace base {

// Whether the process may take memory without a limit of its own. A second
// thread takes address space for its stack and its allocations, and keeps
// some after it ends; under `ulimit -v` (or a data limit) that would leave
// less for the work than a run that never started it.
bool memory_unlimited();

// The second thread's stack: what the main thread has by default, whatever
// `ulimit -s` says (under a small one the thread library would give the
// thread less than the main thread has, and carve its own data from that).
inline constexpr std::size_t kSecondThreadStackBytes = std::size_t{8} << 20;

// Runs `job` once on a second thread.
template <typename Job>
class SecondThread {
 public:
  explicit SecondThread(Job& job) : job_(job) {}
  SecondThread(const SecondThread&) = delete;
  SecondThread& operator=(const SecondThread&) = delete;
  // False when the system would not start a thread.
  bool start() {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    started_ = ::pthread_attr_setstacksize(&attributes, kSecondThreadStackBytes) == 0 &&
               ::pthread_create(&thread_, &attributes, &SecondThread::run, this) == 0;
    ::pthread_attr_destroy(&attributes);
    return started_;
  }
  // Waits for the job to end; nothing when the thread never started or was
  // joined before.
  void join() {
    if (started_) ::pthread_join(thread_, nullptr);
    started_ = false;
  }

 private:
  static void* run(void* self) {
    static_cast<SecondThread*>(self)->job_();
    return nullptr;
  }
  Job& job_;
  pthread_t thread_{};
  bool started_ = false;
};

}  // namespace base
