// The site data file whose values the features of a template show.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lsp {

// The psapgen.site setting when it is set: a "file:" URI, or a path, taken
// relative to `workspace_root` when it is relative (and to the template's
// folder when there is no workspace). Otherwise "site.yaml" in the
// template's folder when that file exists. Nothing for a template that is no
// file, or when there is no such file.
std::optional<std::string> site_for_values(std::string_view template_uri, std::string_view setting,
                                           std::string_view workspace_root);

}  // namespace lsp
