// A buffered destination for rendered text over an open file descriptor.
#pragma once

#include <string>

#include "tmpl/template.h"

namespace output {

class FileSink : public tmpl::Sink {
 public:
  // Writes to `fd`, which stays open; `path` names it in error texts.
  FileSink(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  base::Status write(std::string_view bytes) override;
  base::Status flush() override;

 private:
  base::Status write_through(std::string_view bytes) const;

  static constexpr std::size_t kCapacity = 1 << 16;
  int fd_;
  std::string path_;
  std::string buffer_;
};

}  // namespace output
