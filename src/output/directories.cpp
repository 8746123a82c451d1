#include "output/directories.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/file.h"

namespace output {

base::Status make_directories(const std::string& path) {
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    std::string prefix = path.substr(0, end);
    if (::mkdir(prefix.c_str(), 0777) == 0 || errno == EEXIST) continue;
    return base::system_error("mkdir", prefix, errno);
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return base::system_error("mkdir", path, errno);
  if (!S_ISDIR(info.st_mode)) return base::system_error("mkdir", path, ENOTDIR);
  return {};
}

}  // namespace output
