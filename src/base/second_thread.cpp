/*
 * Reads resource limits and steers thread placement: start_elsewhere narrows a new thread's
 * processor mask through its attributes, and run_anywhere widens it from inside that thread.
 */
#include "base/second_thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>

namespace base {

bool memory_unlimited() {
  rlimit address_space{}, data{};
  return ::getrlimit(RLIMIT_AS, &address_space) == 0 && address_space.rlim_cur == RLIM_INFINITY &&
         ::getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur == RLIM_INFINITY;
}

void start_elsewhere(pthread_attr_t& attributes) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int here = ::sched_getcpu();
  if (here < 0 || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  const auto cpu = static_cast<std::size_t>(here);
  // With a single allowed processor, clearing it would leave an empty mask.
  if (cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2) return;
  CPU_CLR(cpu, &allowed);
  // Failing to choose is no reason not to start.
  (void)::pthread_attr_setaffinity_np(&attributes, sizeof allowed, &allowed);
}

void run_anywhere() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // The process id names the main thread's mask; 0 would read back the caller's own, narrowed one.
  if (::sched_getaffinity(::getpid(), sizeof allowed, &allowed) == 0) {
    (void)::sched_setaffinity(0, sizeof allowed, &allowed);
  }
}

}  // namespace base
