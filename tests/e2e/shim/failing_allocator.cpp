// Loaded into psapgen with LD_PRELOAD by the end-to-end tests: makes the C
// library's allocator fail on request, as it does when memory runs out.
//   PSAPGEN_FAIL_SIZE=N  every allocation of exactly N bytes fails
//   PSAPGEN_FAIL_FROM=N  the Nth allocation (counted from 1) and all later ones fail
// malloc, calloc and realloc are counted together; operator new comes
// through malloc. The real allocator is glibc's, under its own names.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

// glibc's own allocator, which its malloc, calloc and realloc call.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* old, std::size_t size);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

// Read once, on the first allocation; getenv takes no memory.
struct Plan {
  std::size_t fail_size = 0;
  unsigned long fail_from = 0;
};

unsigned long number_from(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? 0 : std::strtoul(text, nullptr, 10);
}

const Plan& plan() {
  static const Plan read{number_from("PSAPGEN_FAIL_SIZE"), number_from("PSAPGEN_FAIL_FROM")};
  return read;
}

std::atomic<unsigned long> allocations{0};

bool fails(std::size_t size) {
  const Plan& p = plan();
  const unsigned long count = ++allocations;
  if ((p.fail_size != 0 && size == p.fail_size) || (p.fail_from != 0 && count >= p.fail_from)) {
    errno = ENOMEM;
    return true;
  }
  return false;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  return fails(size) ? nullptr : __libc_malloc(size);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc's names are reserved
void* calloc(std::size_t count, std::size_t size) {
  return fails(count * size) ? nullptr : __libc_calloc(count, size);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc's names are reserved
void* realloc(void* old, std::size_t size) {
  return fails(size) ? nullptr : __libc_realloc(old, size);
}

}  // extern "C"
