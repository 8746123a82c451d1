/*
 * Takes one site data file through reading, decoding and model derivation, then renders each
 * loaded template for each node. A failure in the first three steps ends the run with entries for
 * that step alone, since the later ones need its result. After that, failures are collected per
 * template and node and the loops go on. Each step runs inside catching_out_of_memory with a
 * phrase saying what was being done.
 */
#include "check/site_run.h"

#include "base/file.h"
#include "base/out_of_memory.h"
#include "check/node_file_diff.h"
#include "check/render_failure.h"
#include "check/site_problems.h"
#include "model/model.h"
#include "sitedata/site_data.h"
#include "tmpl/template.h"

namespace check {
namespace {

// `tmpl` rendered with `node` as the current node, as psapgen renders a
// node file, into memory.
base::Result<std::string> render_node(const model::psapData& model, const model::nodeData& node,
                                      const tmpl::Template& tmpl) {
  base::Result<tmpl::Value> data = model::to_value(model, node);
  if (!data) return data.error();
  tmpl::StringSink sink;
  if (base::Status rendered = tmpl::render(tmpl, data.value(), sink, tmpl::RenderLimits{});
      !rendered) {
    return rendered.error();
  }
  return sink.str();
}

}  // namespace

std::vector<Entry> run_site(const std::string& path, std::span<const CheckedTemplate> templates,
                            const std::optional<std::string>& diff_tree) {
  base::Result<std::string> bytes =
      base::catching_out_of_memory("reading the site data", [&] { return base::read_file(path); });
  if (!bytes) return {plain_entry(path, kCheckRead, bytes.error().text)};
  base::Result<sitedata::yamlDataStruct> site = base::catching_out_of_memory(
      "decoding the site data", [&] { return sitedata::decode(bytes.value()); });
  if (!site) return decode_problem_entries(path, site.error());
  base::Result<model::psapData> model = base::catching_out_of_memory(
      "deriving the render model", [&] { return model::derive(site.value()); });
  if (!model) return {refusal_entry(path, bytes.value(), model.error())};
  // The file's text is dropped before the renderings start; refusal_entry above was its last
  // reader.
  bytes = std::string();

  std::vector<Entry> entries;
  for (const CheckedTemplate& checked : templates) {
    if (!checked.loaded) continue;
    for (const model::nodeData& node : model.value().SbcData) {
      const std::string context = "site " + path + ", node " + node.Hostname;
      base::Result<std::string> rendered = base::catching_out_of_memory(
          "rendering the template",
          [&] { return render_node(model.value(), node, *checked.loaded); });
      if (!rendered) {
        // The entry shows the path, while the template's name is what render_failure_place needs
        // to find the place in the error text.
        entries.push_back(render_failure_entry(checked.path, checked.loaded->name(),
                                               rendered.error().text, context));
        continue;
      }
      // Without a folder to compare with, a rendering that succeeds leaves no entry.
      if (!diff_tree) continue;
      const std::string node_file =
          model::node_file_path(model::client_folder(*diff_tree, model.value()), node);
      // The result has two layers: an outer error means the comparison itself could not be
      // completed, and an empty optional inside a success means the file already matches. The
      // lambda's return type is spelled out because compare_node_file returns only the optional.
      base::Result<std::optional<Entry>> difference = base::catching_out_of_memory(
          "comparing the node file", [&]() -> base::Result<std::optional<Entry>> {
            return compare_node_file(node_file, rendered.value(),
                                     checked.path + " with site " + path);
          });
      if (!difference) {
        entries.push_back(plain_entry(node_file, kCheckOutOfMemory, difference.error().text));
      } else if (difference.value()) {
        entries.push_back(std::move(*difference.value()));
      }
    }
  }
  return entries;
}

}  // namespace check
