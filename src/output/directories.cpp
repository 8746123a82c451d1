#include "output/directories.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/file.h"

namespace output {

namespace {

// Creates each prefix of `path` in turn, from the root; the first that fails
// otherwise than by being there already is the one reported.
base::Status make_each_prefix(const std::string& path) {
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    std::string prefix = path.substr(0, end);
    if (::mkdir(prefix.c_str(), 0777) == 0 || errno == EEXIST) continue;
    return base::system_error("mkdir", prefix, errno);
  }
  return {};
}

}  // namespace

base::Status make_directories(const std::string& path) {
  // The parents are nearly always there: then one call does it. Any other
  // failure walks from the root, so that the prefix in the way is named.
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  if (errno != EEXIST) {
    if (base::Status made = make_each_prefix(path); !made) return made;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return base::system_error("mkdir", path, errno);
  if (!S_ISDIR(info.st_mode)) return base::system_error("mkdir", path, ENOTDIR);
  return {};
}

}  // namespace output
