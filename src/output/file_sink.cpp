#include "output/file_sink.h"

#include "base/file.h"
#include "base/write.h"

namespace output {

base::Status FileSink::write(std::string_view bytes) {
  // A block the buffer could not hold goes out as it is, after what is held:
  // copying it into the buffer first would gain nothing.
  if (bytes.size() >= kCapacity) {
    if (base::Status s = flush(); !s) return s;
    return write_through(bytes);
  }
  if (buffer_.size() + bytes.size() > kCapacity) {
    if (base::Status s = flush(); !s) return s;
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
