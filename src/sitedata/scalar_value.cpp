#include "sitedata/scalar_value.h"

#include "sitedata/base64.h"
#include "sitedata/unmarshal_failures.h"

namespace sitedata {

base::Result<ScalarValue> read_scalar(const Document& document, NodeIndex index) {
  const Node& node = document.node(index);
  ScalarValue value;
  value.written = document.text(index);
  Tag as_written = node.plain ? resolve_plain(value.written) : Tag::kStr;
  switch (node.tag) {
    case Tag::kNone:
      value.tag = as_written;
      return value;
    case Tag::kStr:
    case Tag::kCustom:
      value.tag = Tag::kStr;
      return value;
    case Tag::kBinary: {
      auto bytes = decode_base64(value.written);
      if (!bytes) {
        return base::Error{"yaml: cannot decode " + describe_scalar(Tag::kBinary, value.written) +
                           ": not valid base64"};
      }
      value.tag = Tag::kBinary;
      value.bytes = std::move(*bytes);
      return value;
    }
    default:
      if (!fits_tag(node.tag, value.written)) {
        return base::Error{"yaml: cannot decode " + describe_scalar(as_written, value.written) +
                           " as a " + std::string(tag_name(node.tag))};
      }
      value.tag = node.tag;
      return value;
  }
}

}  // namespace sitedata
