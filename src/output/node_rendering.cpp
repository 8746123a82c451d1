#include "output/node_rendering.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <optional>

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

// The files from `first` on, one after the other.
base::Status render_in_turn(const model::psapData& model, const tmpl::Template& tmpl,
                            std::vector<NodeFile>& files, std::size_t first,
                            const tmpl::RenderLimits& limits) {
  for (std::size_t i = first; i < files.size(); ++i) {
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
  struct stat a {
  }, b{};
  return files.size() == 2 && ::fstat(files[0].fd(), &a) == 0 && ::fstat(files[1].fd(), &b) == 0 &&
         S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && (a.st_dev != b.st_dev || a.st_ino != b.st_ino);
}

// Whether the process may take memory without a limit of its own. A second
// thread takes address space for its stack and its allocations, and keeps
// some after it ends; under `ulimit -v` (or a data limit) that would leave
// less for rendering in turn than a run that never started it.
bool memory_unlimited() {
  rlimit address_space{}, data{};
  return ::getrlimit(RLIMIT_AS, &address_space) == 0 && address_space.rlim_cur == RLIM_INFINITY &&
         ::getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur == RLIM_INFINITY;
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

// The second thread's stack: what the main thread has by default, whatever
// `ulimit -s` says (under a small one the thread library would give the
// thread less than the main thread has, and carve its own data from that).
constexpr std::size_t kSecondThreadStackBytes = std::size_t{8} << 20;

// Runs `job` once on a second thread.
template <typename Job>
class SecondThread {
 public:
  explicit SecondThread(Job& job) : job_(job) {}
  SecondThread(const SecondThread&) = delete;
  SecondThread& operator=(const SecondThread&) = delete;
  // False when the system would not start a thread.
  bool start() {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    const bool started = ::pthread_attr_setstacksize(&attributes, kSecondThreadStackBytes) == 0 &&
                         ::pthread_create(&thread_, &attributes, &SecondThread::run, this) == 0;
    ::pthread_attr_destroy(&attributes);
    return started;
  }
  void join() { ::pthread_join(thread_, nullptr); }

 private:
  static void* run(void* self) {
    static_cast<SecondThread*>(self)->job_();
    return nullptr;
  }
  Job& job_;
  pthread_t thread_{};
};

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
  SecondThread<decltype(second)> worker(second);
  if (!worker.start()) return std::nullopt;
  const bool first_done = succeeds([&] {
    FileSink sink(files[0].fd(), files[0].path());
    return render_into(model, model.SbcData[0], tmpl, sink, half);
  });
  if (!first_done) stop.store(true, std::memory_order_relaxed);
  worker.join();

  if (!first_done) {
    if (base::Status s = rewind_all(files, 0); !s) return s;
    return render_in_turn(model, tmpl, files, 0, limits);
  }
  if (base::Status closed = files[0].close(); !closed) {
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
      memory_unlimited()) {
    if (std::optional<base::Status> done = render_two_at_once(model, tmpl, files, plan.limits)) {
      return std::move(*done);
    }
  }
  return render_in_turn(model, tmpl, files, 0, plan.limits);
}

}  // namespace output
