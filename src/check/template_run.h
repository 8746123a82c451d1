// A template file checked statically: read as psapgen reads it, checked
// against the render model's types, and loaded for the renderings of --site.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/entry.h"
#include "tmpl/template.h"

namespace check {

struct CheckedTemplate {
  std::string path;                      // as given on the command line
  std::vector<Entry> entries;            // its findings, in text order
  std::optional<tmpl::Template> loaded;  // when it loads: ready to render
};

// Reads the file at `path` (at most base::kMaxInputFileBytes) and checks it
// for renderings with the model as data. A file that cannot be read gives
// one entry "PATH: error: <read error>"; a template that does not load, its
// load finding.
CheckedTemplate check_template_file(const std::string& path);

}  // namespace check
