#include "output/node_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/file.h"

namespace output {

constexpr int kClosed = -1;

namespace {

bool is_named_pipe(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// A named pipe opened for reading as well would be its own reader: with no
// other one, the rendered text would wait in the pipe and be lost at exit,
// or fill it and wait for ever. It is opened for writing alone, and only
// while a reader has it open (else: "No such device or address"); opening it
// never waits, and writing to it waits for the reader as usual.
base::Result<int> open_named_pipe(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return base::system_error("open", path, errno);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    return base::system_error("open", path, err);
  }
  return fd;
}

}  // namespace

base::Result<NodeFile> NodeFile::create(const std::string& path) {
  if (is_named_pipe(path)) {
    base::Result<int> fd = open_named_pipe(path);
    if (!fd) return fd.error();
    return NodeFile(fd.value(), path);
  }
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
