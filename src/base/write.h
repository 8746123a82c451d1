// Unbuffered output: each call is one write(2) for all but huge texts, so a
// line reaches its file descriptor before the program goes on.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace base {

// Writes all of `bytes` to `fd`, retrying after interruptions and short
// writes. Returns 0, or the errno value of the write that failed.
int write_all(int fd, std::string_view bytes);

// Writes the pieces one after the other, in one writev(2) when there are at
// most kPiecesInOneWrite of them (as one write(2) would), taking no memory
// from the heap.
inline constexpr std::size_t kPiecesInOneWrite = 16;
int write_all(int fd, std::span<const std::string_view> pieces);

}  // namespace base
