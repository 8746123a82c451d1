// Rendering the template into the node files, once they are all created.
//
// The files are rendered in turn, and the outcome is always the one of that
// order: on the first failure the run stops, and the files after the failing
// one stay empty. A large template takes long enough to render that its two
// node files are worth rendering at once, the second on a second thread;
// that is only a way to get the same outcome sooner. Its result counts only
// when both renderings succeeded: after any failure the files from the
// first failing one on are emptied and rendered in turn again, so that what
// is reported, and what the files hold, never depends on which thread got
// where first (a full disk, memory that ran out, a bound passed).
#pragma once

#include <cstddef>
#include <vector>

#include "base/result.h"
#include "model/model.h"
#include "output/node_file.h"
#include "tmpl/template.h"

namespace output {

// Templates larger than this render their two node files at once. Smaller
// ones render so quickly that starting a thread would cost more than it
// saves; and a template that fails after a long rendering renders twice,
// which the templates up to this size (whose rendering time the engine's
// work bound keeps short) never do.
inline constexpr std::size_t kRenderAtOnceAboveBytes = std::size_t{1} << 20;

struct RenderPlan {
  tmpl::RenderLimits limits;
  std::size_t at_once_above_bytes = kRenderAtOnceAboveBytes;
};

// Two files are rendered at once only when they are distinct regular files
// (not a device, a pipe, or one file under two names), which can be emptied
// and rendered again, and when the process has no address space or data
// limit (`ulimit -v`, `ulimit -d`), of which the second thread would keep a
// part.
//
// Renders `tmpl` into files[i] with model.SbcData[i] as the current node and
// closes each file, stopping at the first failure (the engine's rendering
// error, or a write, close or rewind error). Two renderings at once each get
// half of plan.limits.max_memory, so that together they hold no more than
// one; one that needs more fails there and gets the whole budget when the
// files are rendered in turn.
base::Status render_node_files(const model::psapData& model, const tmpl::Template& tmpl,
                               std::vector<NodeFile>& files, const RenderPlan& plan = {});

}  // namespace output
