// The site data file whose values a template's features show: its text
// (the client's open text, else the file), and the render model as each
// SBC node's rendering sees it, decoded and derived by psapgen's own calls.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lsp/document_store.h"
#include "tmpl/value.h"

namespace lsp {

// The largest site data file read for values, as for an open document.
inline constexpr std::size_t kMaxSiteFileBytes = kMaxDocumentBytes;

// `open_text` when the client has the file open, else the file at `path`:
// a regular file of at most kMaxSiteFileBytes. Errors: the reason, for
// people ("open /w/site.yaml: No such file or directory", "/dev/zero: not
// a regular file").
base::Result<std::string> site_text(const std::string& path,
                                    std::optional<std::string_view> open_text);

// One SBC node's rendering: the data a template gets for it.
struct NodeRendering {
  std::string node;  // the node's Hostname
  tmpl::Value data;  // a psapData record, SbcCurrent set to the node
};

// The renderings of the site data `text`, one per SBC node in SbcData
// order. Errors: psapgen's text of the first decoder failure ("line 3:
// cannot unmarshal ...") or of the model's refusal.
base::Result<std::vector<NodeRendering>> node_renderings(std::string_view text);

}  // namespace lsp
