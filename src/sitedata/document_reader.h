// Reads the first YAML document of a file into a Document.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/result.h"
#include "sitedata/document.h"

namespace sitedata {

// Collections may nest at most this deep, anywhere in the document.
inline constexpr std::size_t kMaxNestingDepth = 5000;

// Builds the tree of the first document and stops at its end, without
// reading the events of later documents. An empty file, or one without a
// document, gives an empty Document. Fails at once on the parser's
// character and syntax failures, on a %YAML directive other than 1.1, on an
// alias of a name not anchored before it, and on nesting deeper than
// kMaxNestingDepth.
//
// An anchor is registered when its node starts, so an alias inside the
// anchored node refers to that node (and is marked `self_ref`); a name
// anchored again refers to its latest node from then on.
base::Result<Document> read_first_document(std::string_view bytes);

}  // namespace sitedata
