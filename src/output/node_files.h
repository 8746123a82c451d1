// The last stage of a run: the client folder, the two SBC node files, and
// the template rendered into each with that node as the current node.
#pragma once

#include <ctime>
#include <string>

#include "base/result.h"
#include "cli/logger.h"
#include "model/model.h"
#include "tmpl/template.h"

namespace output {

// The working directory's path: $PWD when it is absolute and names the
// current directory (symbolic links included), else the system's.
base::Result<std::string> working_directory();

// "YYYY-MM-DD HH:MM:SS\n" in UTC.
std::string utc_timestamp_line(std::time_t when);

// Prints the timestamp on standard output, creates <cwd>/<Client>/ (a failure
// is logged and the run goes on), announces and creates both node files, then
// renders `tmpl` into each. The error is the text of the run's final entry:
// "create file:  <cause>", the engine's rendering error, or a write error.
base::Status write_node_files(const model::psapData& model, const tmpl::Template& tmpl,
                              const cli::Logger& log);

}  // namespace output
