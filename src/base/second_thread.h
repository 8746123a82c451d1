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

// Has a thread made with `attributes` start on another processor than the
// calling thread's, where there is one to choose: the system's first choice
// for a new thread is its parent's processor, where the two then take turns
// until the system moves one of them, some milliseconds later. The thread
// itself may run anywhere again once it runs (SecondThread does that).
void start_elsewhere(pthread_attr_t& attributes);
// Lets the calling thread run on every processor the process may use.
void run_anywhere();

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
    start_elsewhere(attributes);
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
    run_anywhere();
    static_cast<SecondThread*>(self)->job_();
    return nullptr;
  }
  Job& job_;
  pthread_t thread_{};
  bool started_ = false;
};

}  // namespace base
