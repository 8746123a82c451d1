// A buffered destination for rendered text over an open file descriptor.
// Small writes gather in a buffer of kCapacity bytes; a write of at least
// that size goes to the file directly (after what is held).
#pragma once

#include <cstddef>
#include <string>

#include "tmpl/template.h"

namespace output {

class FileSink : public tmpl::Sink {
 public:
  // Writes to `fd`, which stays open; `path` names it in error texts.
  FileSink(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  base::Status write(std::string_view bytes) override;
  base::Status flush() override;

  // As large as the blocks the engine hands over, which then go through.
  static constexpr std::size_t kCapacity = tmpl::kSinkBlockBytes;

 private:
  base::Status write_through(std::string_view bytes) const;

  int fd_;
  std::string path_;
  std::string buffer_;
};

}  // namespace output
