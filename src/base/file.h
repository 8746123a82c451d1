// Reading a whole file, with the system's error text on failure.
#pragma once

#include <cstddef>
#include <string>

#include "base/result.h"

namespace base {

// The largest file read_file accepts: far beyond any site data file or
// template, small enough that reading /dev/zero by mistake stops early.
inline constexpr std::size_t kMaxInputFileBytes = std::size_t{256} << 20;

// The whole content of the file at `path`, which may be any readable file:
// a pipe or process substitution as well as a regular file. Errors name the
// operation, the path and the cause, e.g. "open /x/site.yaml: No such file
// or directory", or "read /dev/zero: file too large (more than 256 MiB)".
Result<std::string> read_file(const std::string& path);

// "OP PATH: cause" for the errno value `err`.
Error system_error(const char* op, const std::string& path, int err);

}  // namespace base
