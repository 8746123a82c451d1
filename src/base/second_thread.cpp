#include "base/second_thread.h"

#include <sys/resource.h>

namespace base {

bool memory_unlimited() {
  rlimit address_space{}, data{};
  return ::getrlimit(RLIMIT_AS, &address_space) == 0 && address_space.rlim_cur == RLIM_INFINITY &&
         ::getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur == RLIM_INFINITY;
}

}  // namespace base
