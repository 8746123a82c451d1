/*
 * Goes through the three descriptors in ascending order and then sets the signals, ending at the
 * first failure with an error.
 */
#include "base/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/file.h"

namespace base {
namespace {

constexpr int kStandardStreams = 3;

bool is_open(int fd) {
  // EBADF is the one answer that means the number is free; after another failure it counts as open
  // and is left alone.
  return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

}  // namespace

Status prepare_standard_streams() {
  for (int fd = 0; fd < kStandardStreams; ++fd) {
    if (is_open(fd)) continue;
    // The lowest free number is `fd` itself, as the ones below it are open.
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) return system_error("open", "/dev/null", errno);
    if (opened != fd) {
      ::close(opened);
      // The open itself succeeded and left no errno to report, so a fixed value is given.
      return system_error("open", "/dev/null", EBADF);
    }
  }
  if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) return Error{"cannot ignore SIGPIPE"};
  if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) return Error{"cannot ignore SIGXFSZ"};
  if (std::signal(SIGXCPU, SIG_IGN) == SIG_ERR) return Error{"cannot ignore SIGXCPU"};
  return {};
}

}  // namespace base
