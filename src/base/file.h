// Reading a whole file, with the system's error text on failure.
#pragma once

#include <string>

#include "base/result.h"

namespace base {

// The whole content of the file at `path`. Errors name the operation, the
// path and the cause, e.g. "open /x/site.yaml: No such file or directory".
Result<std::string> read_file(const std::string& path);

// "OP PATH: cause" for the errno value `err`.
Error system_error(const char* op, const std::string& path, int err);

}  // namespace base
