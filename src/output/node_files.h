// The last stage of a run: the client folder, the two SBC node files, and
// the template rendered into each with that node as the current node.
#pragma once

#include <ctime>
#include <string>

#include "base/entry_sink.h"
#include "base/result.h"
#include "model/model.h"
#include "output/node_rendering.h"
#include "output/standard_output.h"
#include "tmpl/template.h"

namespace output {

// The working directory's path: $PWD when it is absolute and names the
// current directory (symbolic links included), else the system's.
base::Result<std::string> working_directory();

// "YYYY-MM-DD HH:MM:SS\n" in UTC.
std::string utc_timestamp_line(std::time_t when);

// Prints the timestamp on `out`, creates <cwd>/<Client>/ (a failure goes to
// `log` as a "create dir: " entry and the run goes on), announces and
// creates one file per SBC node, then renders `tmpl` into each and closes
// it. The error is the text of the run's final entry: "create file:  <cause>",
// the engine's rendering error, a write or close error, or, once both files
// are complete, the failure of standard output. A standard output failure
// that comes with another failure goes to `log` first.
// `limits` bound each rendering.
base::Status write_node_files(const model::psapData& model, const tmpl::Template& tmpl,
                              const base::EntrySink& log, StandardOutput& out,
                              const tmpl::RenderLimits& limits = {});

}  // namespace output
