/*
 * Maps zero-filled private memory and asks for huge pages; that request is only advice, so its
 * result does not affect the mapping.
 */
#include "sitedata/large_buffer_allocator.h"

#include <sys/mman.h>

namespace sitedata {

void* map_large_block(std::size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

void unmap_large_block(void* block, std::size_t bytes) {
  munmap(block, bytes);
}

}  // namespace sitedata
