#include "output/file_sink.h"

#include "base/file.h"
#include "base/write.h"

namespace output {

base::Status FileSink::write(std::string_view bytes) {
  // A block at least as large as the buffer, with nothing held before it,
  // goes out as it is: copying it first would gain nothing.
  if (buffer_.empty() && bytes.size() >= kCapacity) return write_through(bytes);
  if (buffer_.size() + bytes.size() > kCapacity) {
    if (base::Status s = flush(); !s) return s;
    if (bytes.size() >= kCapacity) return write_through(bytes);
  }
  buffer_.append(bytes);
  return {};
}

base::Status FileSink::flush() {
  if (buffer_.empty()) return {};
  base::Status written = write_through(buffer_);
  buffer_.clear();
  return written;
}

base::Status FileSink::write_through(std::string_view bytes) const {
  if (int err = base::write_all(fd_, bytes); err != 0)
    return base::system_error("write", path_, err);
  return {};
}

}  // namespace output
