// The program's progress lines on standard output. A failing standard
// output (a closed pipe, a full disk) must never stop or change the writing
// of the node files, so a failed line is remembered, not returned.
#pragma once

#include <string_view>

#include "base/result.h"

namespace output {

class StandardOutput {
 public:
  // Writes to `fd` (standard output unless a test says otherwise).
  explicit StandardOutput(int fd = 1) : fd_(fd) {}

  // Writes `line` with one write(2), unless an earlier line failed.
  void print(std::string_view line);

  // The first failure, as "write standard output: cause", or success.
  const base::Status& status() const { return status_; }

 private:
  int fd_;
  base::Status status_;
};

}  // namespace output
