/*
 * Gets the text of a site data file and turns such text into one set of template values per node.
 * The second step decodes the text, derives the model and converts it node by node. Both functions
 * stop at the first failure and return its reason, so a caller gets the whole result or an error,
 * not a part.
 */
#include "lsp/site_values.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/file.h"
#include "model/model.h"
#include "sitedata/site_data.h"

namespace lsp {

base::Result<std::string> site_text(const std::string& path,
                                    std::optional<std::string_view> open_text) {
  if (open_text) return std::string(*open_text);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return base::system_error("open", path, errno);
  // Tested before the read, because a device such as /dev/zero has no end and a pipe could block.
  if (!S_ISREG(info.st_mode)) return base::Error{path + ": not a regular file"};
  // A file of exactly the limit is still read.
  if (static_cast<std::size_t>(info.st_size) > kMaxSiteFileBytes) {
    return base::Error{path + ": larger than " + std::to_string(kMaxSiteFileBytes >> 20) + " MiB"};
  }
  return base::read_file(path);
}

base::Result<std::vector<NodeRendering>> node_renderings(std::string_view text) {
  base::Result<sitedata::yamlDataStruct> site = sitedata::decode(text);
  if (!site) {
    // Only the first problem is reported, with its line when that is above 0; an error that yields
    // no problems is passed on whole.
    const std::vector<sitedata::DecodeProblem> problems = sitedata::decode_problems(site.error());
    if (problems.empty()) return site.error();
    const sitedata::DecodeProblem& first = problems.front();
    return base::Error{(first.line > 0 ? "line " + std::to_string(first.line) + ": " : "") +
                       first.message};
  }
  base::Result<model::psapData> derived = model::derive(site.value());
  if (!derived) return derived.error();
  std::vector<NodeRendering> renderings;
  for (const model::nodeData& node : derived.value().SbcData) {
    base::Result<tmpl::Value> data = model::to_value(derived.value(), node);
    if (!data) return data.error();
    renderings.push_back(NodeRendering{node.Hostname, std::move(data).value()});
  }
  return renderings;
}

}  // namespace lsp
