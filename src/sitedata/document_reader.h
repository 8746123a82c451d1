// Reads the first YAML document of a file into a Document.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "base/result.h"
#include "sitedata/document.h"

namespace sitedata {

// Collections may nest at most this deep, anywhere in the document. The
// event parser's work for each token grows with the number of flow
// collections around it, so this bound is also a bound on the time per byte
// (a 2 MB file nested 100 deep parses in about half a second, one nested
// 5,000 deep would take 14 s). Site data files nest three or four deep.
inline constexpr std::size_t kMaxNestingDepth = 100;

// The text of the tags of all nodes, as the parser resolves them (a %TAG
// prefix written out in front of each tag that uses its handle), may come to
// kTagBytesPerFileByte bytes per byte of the file plus kSpareTagBytes: past
// that, "yaml: line N: document contains excessive tag text". The parser
// copies the prefix into every such tag, so a long prefix used over and over
// would otherwise cost time in proportion to its length times its uses.
inline constexpr std::size_t kTagBytesPerFileByte = 4;
inline constexpr std::size_t kSpareTagBytes = std::size_t{16} << 20;

// Builds the tree of the first document and stops at its end, without
// reading the events of later documents. The document ends at "...", at the
// "---" of a next document or at the end of the file; anything else after
// its root node is a syntax failure of the first document. An empty file, or one without a
// document, gives an empty Document. Fails at once on the parser's
// character and syntax failures, on a %YAML directive other than 1.1, on
// more than kMaxTagDirectives %TAG directives, on excessive tag text, on an
// alias of a name not anchored before it (wherever it stands), and on
// nesting deeper than kMaxNestingDepth (wherever it is).
//
// When the top level is a mapping, the value of each key written as an
// untagged scalar whose text is neither in `decoded_keys` nor a plain "<<"
// is skipped: only its anchored nodes are stored.
//
// An anchor is registered when its node starts, so an alias inside the
// anchored node refers to that node (and is marked `self_ref`); a name
// anchored again refers to its latest node from then on.
base::Result<Document> read_first_document(std::string_view bytes,
                                           std::span<const std::string_view> decoded_keys);

}  // namespace sitedata
