// Memory that a large buffer will take page by page as it is first written,
// taken at once instead.
#pragma once

#include <cstddef>

namespace base {

// Asks the system to back the whole pages within [at, at + bytes) with
// memory now, in one call: cheaper than a fault at each page's first write,
// for a buffer that will be written whole (a file read into memory, code
// being compiled). Nothing happens where the system cannot do so; the pages
// are then taken as they are written, as ever.
void prefault(void* at, std::size_t bytes);

// Buffers smaller than this are left to take their pages as ever: a call
// costs more than it saves on a few pages.
inline constexpr std::size_t kPrefaultFromBytes = std::size_t{256} << 10;

}  // namespace base
