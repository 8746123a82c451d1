#include "base/stack_room.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace base {
namespace {

// One line of /proc/self/maps, as far as it matters here: the range of the
// mapping and whether it is the main thread's stack.
struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  bool main_stack = false;
};

// Reads "START-END ... PATH" (hexadecimal addresses); false for anything else.
bool parse_mapping(std::string_view line, Mapping& mapping) {
  std::uintptr_t value = 0;
  std::size_t i = 0;
  bool start_done = false;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit >= 0) {
      value = value * 16 + static_cast<std::uintptr_t>(digit);
      continue;
    }
    if (c == '-' && !start_done) {
      mapping.start = value;
      value = 0;
      start_done = true;
      continue;
    }
    break;
  }
  if (!start_done || i == 0) return false;
  mapping.end = value;
  mapping.main_stack = line.ends_with(" [stack]");
  return true;
}

// The mapping that holds `address`, and the end of the mapping below it
// (`below`, 0 when there is none); false when none holds it or the maps
// cannot be read. Reads in pieces of a fixed size: no memory is taken.
bool find_mapping(std::uintptr_t address, Mapping& found, std::uintptr_t& below) {
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[4096];
  char line[256];  // the start of each line: its addresses, and a short path
  std::size_t line_size = 0;
  bool line_long = false;
  std::uintptr_t previous_end = 0;
  bool done = false;
  for (ssize_t n = 0; !done && (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
    for (ssize_t i = 0; i < n && !done; ++i) {
      if (chunk[i] != '\n') {
        if (line_size < sizeof line) {
          line[line_size++] = chunk[i];
        } else {
          line_long = true;
        }
        continue;
      }
      Mapping mapping;
      const std::string_view text(line, line_size);
      if (parse_mapping(text, mapping)) {
        if (line_long) mapping.main_stack = false;
        if (mapping.start <= address && address < mapping.end) {
          found = mapping;
          below = previous_end;
          done = true;
        }
        previous_end = mapping.end;
      }
      line_size = 0;
      line_long = false;
    }
  }
  ::close(fd);
  return done;
}

}  // namespace

// The lowest address of the calling thread's stack: the start of the mapping
// that holds it, or for the main thread, whose stack grows down as it is
// used, as far below its top as the stack limit lets it grow (and not into
// the mapping below).
StackRoom StackRoom::of_current_thread() {
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  Mapping mapping;
  std::uintptr_t below = 0;
  if (!find_mapping(here, mapping, below)) return StackRoom(0);
  if (!mapping.main_stack) return StackRoom(mapping.start);
  rlimit limit{};
  std::uintptr_t lowest = below;
  if (::getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < mapping.end) {
    lowest = std::max(lowest, mapping.end - limit.rlim_cur);
  }
  return StackRoom(lowest);
}

bool StackRoom::has(std::size_t bytes) const {
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  // Unmeasured: trust the fixed nesting bounds of the caller alone.
  if (lowest_ == 0) return true;
  // Compared first because the subtraction is unsigned: with `here` below `lowest_` it would wrap
  // to a huge size.
  return here > lowest_ && here - lowest_ > bytes;
}

}  // namespace base
