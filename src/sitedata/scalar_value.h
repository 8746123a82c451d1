// A decoded scalar: its tag after resolution and the text it gives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "sitedata/document.h"

namespace sitedata {

struct ScalarValue {
  // The resolved tag: an untagged plain scalar's tag follows from its text,
  // a quoted or block scalar and one with a tag of the file's own is !!str,
  // an explicit standard tag is kept.
  Tag tag = Tag::kStr;
  std::string_view written;  // the text as the YAML syntax gives it
  std::string bytes;         // !!binary only: the bytes its base64 encodes

  bool is_null() const { return tag == Tag::kNull; }
  // What a text field receives.
  std::string_view text() const { return tag == Tag::kBinary ? std::string_view(bytes) : written; }
};

// Reads the scalar nodes of one document. A node's tag is resolved from its
// text once, however often the node is read (through aliases and merges).
class ScalarReader {
 public:
  explicit ScalarReader(const Document& document);

  // Reads the scalar node `index`. Fails at once when an explicit standard
  // tag does not fit the text (`!!int abc`) and when a !!binary text is not
  // valid base64.
  base::Result<ScalarValue> read(NodeIndex index);

 private:
  base::Result<Tag> resolve(NodeIndex index, std::string_view written);

  const Document& document_;
  std::vector<Tag> resolved_;  // per node; kNone until resolved
};

}  // namespace sitedata
