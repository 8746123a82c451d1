#include "output/node_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/file.h"

namespace output {

constexpr int kClosed = -1;

base::Result<NodeFile> NodeFile::create(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return base::system_error("open", path, errno);
  return NodeFile(fd, path);
}

NodeFile::NodeFile(NodeFile&& other) noexcept
    : fd_(std::exchange(other.fd_, kClosed)), path_(std::move(other.path_)) {}

NodeFile& NodeFile::operator=(NodeFile&& other) noexcept {
  if (this != &other) {
    if (fd_ != kClosed) ::close(fd_);
    fd_ = std::exchange(other.fd_, kClosed);
    path_ = std::move(other.path_);
  }
  return *this;
}

NodeFile::~NodeFile() {
  if (fd_ != kClosed) ::close(fd_);
}

base::Status NodeFile::rewind() {
  if (::ftruncate(fd_, 0) != 0) return base::system_error("truncate", path_, errno);
  if (::lseek(fd_, 0, SEEK_SET) != 0) return base::system_error("seek", path_, errno);
  return {};
}

base::Status NodeFile::close() {
  // The descriptor is released whatever close(2) says; it is never retried.
  int fd = std::exchange(fd_, kClosed);
  if (fd == kClosed) return base::system_error("close", path_, EBADF);
  if (::close(fd) != 0) return base::system_error("close", path_, errno);
  return {};
}

}  // namespace output
