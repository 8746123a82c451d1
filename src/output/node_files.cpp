/*
 * Drives the last stage: it takes the working directory, derives the client folder from it, prints
 * the timestamp, creates the folder, opens one file per node and hands the open files to
 * render_node_files. Opening them all first means that a file which cannot be created ends the run
 * before any rendering. Progress lines go to `out`, which remembers its own failure, so its status
 * is examined only at the end.
 */
#include "output/node_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/file.h"
#include "base/time_text.h"
#include "output/directories.h"
#include "output/node_file.h"
#include "output/node_rendering.h"

namespace output {
namespace {

// stat follows symbolic links, so two spellings of one directory compare equal; a path that cannot
// be examined counts as different.
bool same_file(const char* a, const char* b) {
  struct stat sa {
  }, sb{};
  return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

base::Result<NodeFile> create_node_file(const std::string& path, StandardOutput& out) {
  out.print("Create file: " + path + "\n");
  base::Result<NodeFile> file = NodeFile::create(path);
  if (!file) return base::Error{"create file:  " + file.error().text};
  return file;
}

// Creates every node file, then renders each in turn.
base::Status create_and_render(const model::psapData& model, const tmpl::Template& tmpl,
                               const std::string& dir, StandardOutput& out,
                               const tmpl::RenderLimits& limits) {
  std::vector<NodeFile> files;
  files.reserve(model.SbcData.size());
  for (const model::nodeData& node : model.SbcData) {
    base::Result<NodeFile> file = create_node_file(model::node_file_path(dir, node), out);
    if (!file) return file.error();
    // A NodeFile can only be moved. If a later creation fails, destroying the vector closes the
    // files opened so far.
    files.push_back(std::move(file).value());
  }
  return render_node_files(model, tmpl, files, limits);
}

}  // namespace

base::Result<std::string> working_directory() {
  const char* pwd = std::getenv("PWD");
  // With /home/a a link to /data/a, PWD=/home/a is kept as written, where getcwd would give
  // /data/a. A stale PWD fails the comparison and falls through to getcwd.
  if (pwd != nullptr && pwd[0] == '/' && same_file(pwd, ".")) return std::string(pwd);
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) {
    return base::Error{std::string("working directory: ") + std::strerror(errno)};
  }
  return std::string(buffer);
}

std::string utc_timestamp_line(std::time_t when) {
  return base::date_time_text(base::utc_time(when), '-') + "\n";
}

base::Status write_node_files(const model::psapData& model, const tmpl::Template& tmpl,
                              const base::EntrySink& log, StandardOutput& out,
                              const tmpl::RenderLimits& limits) {
  base::Result<std::string> cwd = working_directory();
  if (!cwd) return cwd.error();
  const std::string dir = model::client_folder(cwd.value(), model);

  out.print(utc_timestamp_line(std::time(nullptr)));
  if (base::Status made = make_directories(dir); !made) {
    log.log({"create dir: ", made.error().text});
  }
  base::Status written = create_and_render(model, tmpl, dir, out, limits);
  if (written) return out.status();
  // Only one error can be returned and the file's takes precedence, so the output failure would be
  // lost if it were not logged here.
  if (!out.status()) log.log({out.status().error().text});
  return written;
}

}  // namespace output
