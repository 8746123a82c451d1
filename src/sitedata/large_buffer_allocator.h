// An allocator for the few large, long-lived buffers of a document: blocks
// of several megabytes are mapped directly and marked for huge pages, so
// filling them takes far fewer page faults.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace sitedata {

// Maps `bytes` (a multiple of kLargeBlockAlignment) marked for huge pages;
// nullptr when the system refuses.
void* map_large_block(std::size_t bytes);
void unmap_large_block(void* block, std::size_t bytes);

inline constexpr std::size_t kLargeBlockMinimum = std::size_t{4} << 20;
inline constexpr std::size_t kLargeBlockAlignment = std::size_t{2} << 20;

template <class T>
class LargeBufferAllocator {
 public:
  using value_type = T;

  LargeBufferAllocator() = default;
  template <class U>
  LargeBufferAllocator(const LargeBufferAllocator<U>&) {}

  T* allocate(std::size_t n) {
    std::size_t bytes = n * sizeof(T);
    if (bytes >= kLargeBlockMinimum) {
      if (void* block = map_large_block(rounded(bytes))) return static_cast<T*>(block);
      throw std::bad_alloc();
    }
    return std::allocator<T>().allocate(n);
  }

  void deallocate(T* p, std::size_t n) {
    std::size_t bytes = n * sizeof(T);
    if (bytes >= kLargeBlockMinimum) {
      unmap_large_block(p, rounded(bytes));
    } else {
      std::allocator<T>().deallocate(p, n);
    }
  }

  template <class U>
  bool operator==(const LargeBufferAllocator<U>&) const {
    return true;
  }

 private:
  static std::size_t rounded(std::size_t bytes) {
    return (bytes + kLargeBlockAlignment - 1) / kLargeBlockAlignment * kLargeBlockAlignment;
  }
};

}  // namespace sitedata
