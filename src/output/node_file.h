// One node configuration file, open for writing: it owns its descriptor, and
// closing it is a step that can fail like a write (quota, network file
// systems report some failures only there).
#pragma once

#include <string>

#include "base/result.h"

namespace output {

class NodeFile {
 public:
  // Creates `path`, or truncates it when present (read and write, 0666
  // reduced by the file-creation mask). A named pipe is opened for writing
  // alone, and only while a reader has it open. Errors: "open PATH: cause".
  static base::Result<NodeFile> create(const std::string& path);

  // Takes over `fd`, an open descriptor of the file at `path`.
  NodeFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  NodeFile(NodeFile&& other) noexcept;
  NodeFile& operator=(NodeFile&& other) noexcept;
  NodeFile(const NodeFile&) = delete;
  NodeFile& operator=(const NodeFile&) = delete;
  // A file still open here was abandoned on a failure: it is closed and any
  // error of that close is of no further interest.
  ~NodeFile();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Empties the file and writes from its start again. Errors:
  // "truncate PATH: cause", "seek PATH: cause".
  base::Status rewind();

  // Closes the file. Errors: "close PATH: cause".
  base::Status close();

 private:
  int fd_;
  std::string path_;
};

}  // namespace output
