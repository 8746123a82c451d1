#include "base/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace base {
namespace {

constexpr std::size_t kFirstReadBytes = std::size_t{64} << 10;

Error too_large(const std::string& path) {
  return Error{"read " + path + ": file too large (more than " +
               std::to_string(kMaxInputFileBytes >> 20) + " MiB)"};
}

// Closes `fd` on every way out of read_file.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() { ::close(fd_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The size of a regular file; 0 for anything else (pipes, devices), whose
// size only reading tells.
std::size_t regular_file_size(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return 0;
  return static_cast<std::size_t>(info.st_size);
}

// What to make room for first: the size of a regular file (plus one byte, to
// see its end in one read), else a modest start that grows as needed.
std::size_t first_capacity(std::size_t regular_size) {
  if (regular_size == 0) return kFirstReadBytes;
  return std::min(regular_size, kMaxInputFileBytes) + 1;
}

}  // namespace

Error system_error(const char* op, const std::string& path, int err) {
  return Error{std::string(op) + " " + path + ": " + std::strerror(err)};
}

Result<std::string> read_file(const std::string& path) {
  OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd() < 0) return system_error("open", path, errno);
  const std::size_t regular_size = regular_file_size(file.fd());
  if (regular_size > kMaxInputFileBytes) return too_large(path);
  // Reads straight into the result; one byte past the bound tells a file
  // that is too large from one that fills it exactly.
  std::string content;
  const std::size_t capacity = first_capacity(regular_size);
  content.reserve(capacity);
  content.resize(capacity);
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) {
      if (used > kMaxInputFileBytes) return too_large(path);
      content.resize(std::min(used * 2, kMaxInputFileBytes + 1));
    }
    ssize_t n = ::read(file.fd(), content.data() + used, content.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_error("read", path, errno);
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > kMaxInputFileBytes) return too_large(path);
  content.resize(used);
  return content;
}

}  // namespace base
