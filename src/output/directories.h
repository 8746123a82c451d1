// Folders for the node files.
#pragma once

#include <string>

#include "base/result.h"

namespace output {

// Creates `path` and its missing parents, like `mkdir -p`, with permission
// bits 0777 reduced by the file-creation mask. A folder that exists is no
// failure; anything else in the way is: "mkdir PREFIX: cause".
base::Status make_directories(const std::string& path);

}  // namespace output
