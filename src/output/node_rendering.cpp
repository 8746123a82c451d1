#include "output/node_rendering.h"

#include <sys/stat.h>

#include <atomic>
#include <optional>

#include "base/second_thread.h"
#include "output/file_sink.h"

namespace output {
namespace {

// Renders into `file` with `node` as the current node; leaves it open.
base::Status render_into(const model::psapData& model, const model::nodeData& node,
                         const tmpl::Template& tmpl, tmpl::Sink& sink,
                         const tmpl::RenderLimits& limits) {
  model::psapData copy = model;
  copy.SbcCurrent = node;
  base::Result<tmpl::Value> data = model::to_value(copy);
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

// Whether files[i] is a regular file that an earlier one of [first, i) names too.
bool named_before(const std::vector<NodeFile>& files, std::size_t first, std::size_t i) {
  const std::optional<RegularFile> here = regular_file(files[i]);
  if (!here) return false;
  for (std::size_t j = first; j < i; ++j) {
    if (regular_file(files[j]) == here) return true;
  }
  return false;
}

// The files from `first` on, one after the other. A file that an earlier
// name already rendered into is emptied before its own rendering, as a file
// created anew would be, so that it holds that rendering alone (written over
// a longer one, it would keep the end of that one).
base::Status render_in_turn(const model::psapData& model, const tmpl::Template& tmpl,
                            std::vector<NodeFile>& files, std::size_t first,
                            const tmpl::RenderLimits& limits) {
  std::vector<bool> again(files.size(), false);  // known before any file is closed
  for (std::size_t i = first + 1; i < files.size(); ++i) again[i] = named_before(files, first, i);
  for (std::size_t i = first; i < files.size(); ++i) {
    if (again[i]) {
      if (base::Status s = files[i].rewind(); !s) return s;
    }
    if (base::Status s = render_and_close(model, i, tmpl, files[i], limits); !s) return s;
  }
  return {};
}

// Empties files [first, end) for rendering again.
base::Status rewind_all(std::vector<NodeFile>& files, std::size_t first) {
  for (std::size_t i = first; i < files.size(); ++i) {
    if (base::Status s = files[i].rewind(); !s) return s;
  }
  return {};
}

// Whether the files are two distinct regular files: only those can be
// emptied and written again as if nothing had been written (a device or a
// pipe has taken what it was given), and only distinct files can be written
// at the same time with the outcome of one after the other.
bool two_separate_regular_files(const std::vector<NodeFile>& files) {
  if (files.size() != 2) return false;
  const std::optional<RegularFile> a = regular_file(files[0]);
  const std::optional<RegularFile> b = regular_file(files[1]);
  return a && b && *a != *b;
}

// A sink that stops taking text once the rendering it serves is no longer
// wanted, so that the rendering ends at its next block of output.
class StoppableSink : public tmpl::Sink {
 public:
  StoppableSink(tmpl::Sink& inner, const std::atomic<bool>& stop) : inner_(inner), stop_(stop) {}
  base::Status write(std::string_view bytes) override {
    if (stop_.load(std::memory_order_relaxed)) return base::Error{"rendering no longer wanted"};
    return inner_.write(bytes);
  }
  base::Status flush() override { return inner_.flush(); }

 private:
  tmpl::Sink& inner_;
  const std::atomic<bool>& stop_;
};

// Any failure of a rendering at once, thrown or returned, is only a reason
// to render in turn.
template <typename Render>
bool succeeds(Render&& render) noexcept {
  try {
    return render().ok();
  } catch (...) {
    return false;
  }
}

// Both files at once; nullopt when no second thread could be started.
std::optional<base::Status> render_two_at_once(const model::psapData& model,
                                               const tmpl::Template& tmpl,
                                               std::vector<NodeFile>& files,
                                               const tmpl::RenderLimits& limits) {
  tmpl::RenderLimits half = limits;
  half.max_memory /= 2;
  std::atomic<bool> stop{false};
  bool second_done = false;
  auto second = [&]() noexcept {
    second_done = succeeds([&] {
      FileSink file(files[1].fd(), files[1].path());
      StoppableSink sink(file, stop);
      return render_into(model, model.SbcData[1], tmpl, sink, half);
    });
  };
  base::SecondThread<decltype(second)> worker(second);
  if (!worker.start()) return std::nullopt;
  const bool first_done = succeeds([&] {
    FileSink sink(files[0].fd(), files[0].path());
    return render_into(model, model.SbcData[0], tmpl, sink, half);
  });
  if (!first_done) {
    stop.store(true, std::memory_order_relaxed);
    worker.join();
    if (base::Status s = rewind_all(files, 0); !s) return s;
    return render_in_turn(model, tmpl, files, 0, limits);
  }
  // The first file is whole: it is closed while the second may still be
  // rendered.
  const base::Status closed = files[0].close();
  if (!closed) stop.store(true, std::memory_order_relaxed);
  worker.join();
  if (!closed) {
    // Rendered in turn, the second file would not have been touched.
    (void)files[1].rewind();
    return closed;
  }
  if (second_done) return files[1].close();
  if (base::Status s = files[1].rewind(); !s) return s;
  return render_in_turn(model, tmpl, files, 1, limits);
}

}  // namespace

base::Status render_node_files(const model::psapData& model, const tmpl::Template& tmpl,
                               std::vector<NodeFile>& files, const RenderPlan& plan) {
  if (tmpl.size() > plan.at_once_above_bytes && two_separate_regular_files(files) &&
      base::memory_unlimited()) {
    if (std::optional<base::Status> done = render_two_at_once(model, tmpl, files, plan.limits)) {
      return std::move(*done);
    }
  }
  return render_in_turn(model, tmpl, files, 0, plan.limits);
}

}  // namespace output
