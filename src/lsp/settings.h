// The server's settings, from the client's initializationOptions and
// workspace/didChangeConfiguration. Both take any of these shapes, and a
// later shape in this list overrides an earlier one:
//
//   {"site": "...", "templatePattern": "...", "sitePattern": "..."}
//   {"psapgen.site": "...", "psapgen.templatePattern": "...", "psapgen.sitePattern": "..."}
//   {"psapgen": {"site": "...", "templatePattern": "...", "sitePattern": "..."}}
//
// A setting that is absent keeps its value; null or "" gives its default.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lsp {

inline constexpr const char* kDefaultTemplatePattern = "*.tmpl";

struct Settings {
  // The site data file whose values hovers show: a path (absolute, or
  // relative to the workspace's root folder) or a "file:" URI. Empty:
  // "site.yaml" beside the template, when there is one.
  std::string site;
  // Which documents are templates, whatever their language.
  std::string template_pattern = kDefaultTemplatePattern;
  // Which YAML documents are site data files. Empty: those whose top level
  // holds a key that psapgen reads.
  std::string site_pattern;
};

// Takes the settings that `json` gives over `settings`. Returns what was
// wrong ("psapgen.site must be a string"); those settings keep their value.
std::vector<std::string> apply_settings(const nlohmann::json& json, Settings& settings);

}  // namespace lsp
