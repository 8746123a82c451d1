#include "output/file_sink.h"

#include <cerrno>

#include "base/file.h"
#include "cli/write.h"

namespace output {

base::Status FileSink::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kCapacity) {
    if (base::Status s = flush(); !s) return s;
    if (bytes.size() >= kCapacity) {
      if (!cli::write_all(fd_, bytes)) return base::system_error("write", path_, errno);
      return {};
    }
  }
  buffer_.append(bytes);
  return {};
}

base::Status FileSink::flush() {
  if (buffer_.empty()) return {};
  bool written = cli::write_all(fd_, buffer_);
  buffer_.clear();
  if (!written) return base::system_error("write", path_, errno);
  return {};
}

}  // namespace output
