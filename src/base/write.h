// Unbuffered output: each call is one write(2) for all but huge texts, so a
// line reaches its file descriptor before the program goes on.
#pragma once

#include <string_view>

namespace base {

// Writes all of `bytes` to `fd`, retrying after interruptions and short
// writes. Returns 0, or the errno value of the write that failed.
int write_all(int fd, std::string_view bytes);

}  // namespace base
