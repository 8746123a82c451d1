/*
 * Reads a scalar node in two steps: its tag is resolved and remembered per node, then a binary
 * scalar's base64 is decoded. The reader refers to the document rather than copying it, so the
 * document must outlive it.
 */
#include "sitedata/scalar_value.h"

#include "sitedata/base64.h"
#include "sitedata/unmarshal_failures.h"

namespace sitedata {

ScalarReader::ScalarReader(const Document& document)
    : document_(document), resolved_(document.size(), Tag::kNone) {}

base::Result<ScalarValue> ScalarReader::read(NodeIndex index) {
  ScalarValue value;
  value.written = document_.text(index);
  Tag& resolved = resolved_[index];
  // `kNone` can stand for "not resolved yet" because `resolve` never returns it. A failure is not
  // stored.
  if (resolved == Tag::kNone) {
    auto tag = resolve(index, value.written);
    if (!tag) return tag.error();
    resolved = tag.value();
  }
  value.tag = resolved;
  if (value.tag == Tag::kBinary) {
    auto bytes = decode_base64(value.written);
    if (!bytes) {
      return base::Error{"yaml: cannot decode " + describe_scalar(Tag::kBinary, value.written) +
                         ": not valid base64"};
    }
    value.bytes = std::move(*bytes);
  }
  return value;
}

base::Result<Tag> ScalarReader::resolve(NodeIndex index, std::string_view written) {
  const Node& node = document_.node(index);
  auto as_written = [&] { return node.plain ? resolve_plain(written) : Tag::kStr; };
  switch (node.tag) {
    case Tag::kNone:
      return as_written();
    case Tag::kStr:
    case Tag::kCustom:
      return Tag::kStr;
    case Tag::kBinary:
      return Tag::kBinary;
    default:
      // The check looks at the text alone, so a quoted "12" fits `!!int`. For `!!int abc` the
      // message reads: cannot decode !!str `abc` as a !!int.
      if (!fits_tag(node.tag, written)) {
        return base::Error{"yaml: cannot decode " + describe_scalar(as_written(), written) +
                           " as a " + std::string(tag_name(node.tag))};
      }
      return node.tag;
  }
}

}  // namespace sitedata
