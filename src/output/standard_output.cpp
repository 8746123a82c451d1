/*
 * Writes progress lines until one fails; that first error is kept and later lines are dropped.
 */
#include "output/standard_output.h"

#include "base/file.h"
#include "base/write.h"

namespace output {

void StandardOutput::print(std::string_view line) {
  if (!status_) return;
  if (int err = base::write_all(fd_, line); err != 0) {
    status_ = base::system_error("write", "standard output", err);
  }
}

}  // namespace output
