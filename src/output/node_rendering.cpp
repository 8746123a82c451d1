#include "output/node_rendering.h"

#include <sys/stat.h>

#include <optional>

#include "output/file_sink.h"

namespace output {
namespace {

// Renders into `file` with `node` as the current node; leaves it open.
base::Status render_into(const model::psapData& model, const model::nodeData& node,
                         const tmpl::Template& tmpl, tmpl::Sink& sink,
                         const tmpl::RenderLimits& limits) {
  base::Result<tmpl::Value> data = model::to_value(model, node);
  if (!data) return data.error();
  return tmpl::render(tmpl, data.value(), sink, limits);
}

base::Status render_and_close(const model::psapData& model, std::size_t index,
                              const tmpl::Template& tmpl, NodeFile& file,
                              const tmpl::RenderLimits& limits) {
  FileSink sink(file.fd(), file.path());
  if (base::Status s = render_into(model, model.SbcData[index], tmpl, sink, limits); !s) return s;
  return file.close();
}

// Where a regular file lies, to tell two names of one file (a link, or
// the same host name twice) from two files; nullopt for anything else.
struct RegularFile {
  dev_t device;
  ino_t inode;
  bool operator==(const RegularFile&) const = default;
};

std::optional<RegularFile> regular_file(const NodeFile& file) {
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return RegularFile{info.st_dev, info.st_ino};
}

// Whether files[i] is a regular file that an earlier one names too. Written
// over the longer rendering of that name, a rendering would keep its end:
// so that file is emptied before it is rendered into again, as a file
// created anew would be.
bool named_before(const std::vector<NodeFile>& files, std::size_t i) {
  const std::optional<RegularFile> here = regular_file(files[i]);
  if (!here) return false;
  for (std::size_t j = 0; j < i; ++j) {
    if (regular_file(files[j]) == here) return true;
  }
  return false;
}

}  // namespace

base::Status render_node_files(const model::psapData& model, const tmpl::Template& tmpl,
                               std::vector<NodeFile>& files, const tmpl::RenderLimits& limits) {
  std::vector<bool> again(files.size(), false);  // known before any file is closed
  for (std::size_t i = 1; i < files.size(); ++i) again[i] = named_before(files, i);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (again[i]) {
      if (base::Status s = files[i].rewind(); !s) return s;
    }
    if (base::Status s = render_and_close(model, i, tmpl, files[i], limits); !s) return s;
  }
  return {};
}

}  // namespace output
