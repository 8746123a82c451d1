/*
 * Compares a rendering with the file on disk and gives an entry only when they differ or the file
 * cannot be read. A missing file is treated as empty text, so its diff adds the whole rendering.
 */
#include "check/node_file_diff.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/file.h"
#include "base/out_of_memory.h"
#include "check/unified_diff.h"

namespace check {
namespace {

// Only ENOENT counts as missing. After another stat failure, such as a denied folder, the file is
// taken as present and the read that follows reports the error.
bool missing(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

}  // namespace

std::optional<Entry> compare_node_file(const std::string& path, std::string_view rendered,
                                       const std::string& rendered_from) {
  const bool absent = missing(path);
  std::string on_disk;
  if (!absent) {
    base::Result<std::string> read = base::catching_out_of_memory(
        "reading the node file", [&] { return base::read_file(path); });
    if (!read) return plain_entry(path, kCheckRead, read.error().text);
    on_disk = std::move(read).value();
    // Skipped for a missing file, so even an empty rendering gets an entry there.
    if (on_disk == rendered) return std::nullopt;
  }
  const DiffLabels labels{path + (absent ? "\t(missing)" : "\t(on disk)"),
                          path + "\t(rendered from " + rendered_from + ")"};
  Entry entry = plain_entry(path, kCheckDiff,
                            absent ? "missing; rendered from " + rendered_from
                                   : "differs from its rendering from " + rendered_from);
  entry.diff = unified_diff(on_disk, rendered, labels);
  // An empty rendering of a missing file: only the headers.
  if (entry.diff.empty()) entry.diff = diff_headers(labels);
  return entry;
}

}  // namespace check
