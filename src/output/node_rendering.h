// Rendering the template into the node files, once they are all created: one
// after the other, in their order. On the first failure the run stops, and
// the files after the failing one stay empty.
#pragma once

#include <vector>

#include "base/result.h"
#include "model/model.h"
#include "output/node_file.h"
#include "tmpl/template.h"

namespace output {

// Renders `tmpl` into files[i] with model.SbcData[i] as the current node and
// closes each file, stopping at the first failure (the engine's rendering
// error, or a write, close or rewind error). A file that an earlier one
// names too (a link, or the same host name twice) is emptied before its own
// rendering, so that it holds that rendering alone.
base::Status render_node_files(const model::psapData& model, const tmpl::Template& tmpl,
                               std::vector<NodeFile>& files, const tmpl::RenderLimits& limits = {});

}  // namespace output
