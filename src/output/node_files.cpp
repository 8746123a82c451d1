#include "output/node_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/file.h"
#include "base/time_text.h"
#include "cli/write.h"
#include "output/file_sink.h"

namespace output {
namespace {

bool same_file(const char* a, const char* b) {
  struct stat sa {
  }, sb{};
  return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Creates `path` and its missing parents, like `mkdir -p`.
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

base::Result<int> create_node_file(const std::string& path) {
  cli::write_all(1, "Create file: " + path + "\n");
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return base::Error{"create file:  " + base::system_error("open", path, errno).text};
  return fd;
}

base::Status render_node(const model::psapData& model, const model::nodeData& node,
                         const tmpl::Template& tmpl, int fd, const std::string& path) {
  model::psapData copy = model;
  copy.SbcCurrent = node;
  FileSink sink(fd, path);
  return tmpl::render(tmpl, model::to_value(copy), sink);
}

}  // namespace

base::Result<std::string> working_directory() {
  const char* pwd = std::getenv("PWD");
  if (pwd != nullptr && pwd[0] == '/' && same_file(pwd, ".")) return std::string(pwd);
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) {
    return base::Error{std::string("working directory: ") + std::strerror(errno)};
  }
  return std::string(buffer);
}

std::string utc_timestamp_line(std::time_t when) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  return base::date_time_text(utc, '-') + "\n";
}

base::Status write_node_files(const model::psapData& model, const tmpl::Template& tmpl,
                              const cli::Logger& log) {
  base::Result<std::string> cwd = working_directory();
  if (!cwd) return cwd.error();
  const std::string dir = cwd.value() + "/" + model.Client;

  cli::write_all(1, utc_timestamp_line(std::time(nullptr)));
  if (base::Status made = make_directories(dir); !made)
    log.log({"create dir: ", made.error().text});

  const std::string paths[2] = {dir + "/" + model.SbcData[0].Hostname + ".yaml",
                                dir + "/" + model.SbcData[1].Hostname + ".yaml"};
  int fds[2];
  for (int i = 0; i < 2; ++i) {
    base::Result<int> fd = create_node_file(paths[i]);
    if (!fd) return fd.error();
    fds[i] = fd.value();
  }
  for (int i = 0; i < 2; ++i) {
    if (base::Status s = render_node(model, model.SbcData[i], tmpl, fds[i], paths[i]); !s) return s;
  }
  return {};
}

}  // namespace output
