// A rendering compared with the node file that psapgen would have written
// for it under a folder: the dry run of a changed template or site.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "check/entry.h"

namespace check {

// Nothing when the file at `path` holds `rendered`. Otherwise an entry of
// the check "diff" whose diff turns the file into the rendering:
//   --- PATH<TAB>(on disk)         or  --- PATH<TAB>(missing)
//   +++ PATH<TAB>(rendered from RENDERED_FROM)
// followed by its hunks. A file that exists but cannot be read gives an
// error entry with the read error.
std::optional<Entry> compare_node_file(const std::string& path, std::string_view rendered,
                                       const std::string& rendered_from);

}  // namespace check
