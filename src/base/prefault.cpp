/*
 * Shrinks a byte range to whole pages and has madvise populate them.
 */
#include "base/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace base {

void prefault(void* at, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // The whole pages inside [at, at + bytes).
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(at);
  // The start rounds up and the end down: with 4096-byte pages, 5000 to 13000 becomes 8192 to
  // 12288.
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t last = (begin + bytes) & ~(page - 1);
  if (last > first) {
    (void)::madvise(static_cast<char*>(at) + (first - begin), last - first, MADV_POPULATE_WRITE);
  }
#else
  (void)at;
  (void)bytes;
#endif
}

}  // namespace base
