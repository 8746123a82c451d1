// A site data file run through psapgen's own steps, in memory: read,
// decoded, the model derived, and every template rendered for each SBC node,
// writing nothing; with a folder to compare with, each rendering compared
// with the node file psapgen would write there.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "check/entry.h"
#include "check/template_run.h"

namespace check {

// The entries of the site data file at `path` with `templates` (those that
// did not load are left out): the read error, the decode problems or the
// model's refusal; else for each template in turn, its rendering for the
// first SBC node, then for the second, each either a rendering failure
// (which names the site and the node) or, with `diff_tree`, the difference
// from its node file under that folder.
std::vector<Entry> run_site(const std::string& path, std::span<const CheckedTemplate> templates,
                            const std::optional<std::string>& diff_tree);

}  // namespace check
