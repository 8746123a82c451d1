#include "sitedata/document_reader.h"

#include <yaml.h>

#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "sitedata/event_parser.h"

namespace sitedata {
namespace {

std::string_view as_view(const yaml_char_t* text) {
  return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

std::uint32_t line_of(const yaml_event_t& event) {
  return static_cast<std::uint32_t>(event.start_mark.line + 1);
}

Tag tag_of(const yaml_char_t* tag) {
  return tag == nullptr ? Tag::kNone : tag_from_uri(as_view(tag));
}

class DocumentBuilder {
 public:
  explicit DocumentBuilder(std::string_view bytes) : parser_(bytes) {}

  base::Result<Document> build() {
    while (!done_) {
      auto event = parser_.next();
      if (!event) return event.error();
      base::Status status = take(*event.value());
      if (!status) return status.error();
    }
    return std::move(document_);
  }

 private:
  base::Status take(const yaml_event_t& event) {
    switch (event.type) {
      case YAML_DOCUMENT_START_EVENT:
        return check_version(event);
      case YAML_SCALAR_EVENT:
        return add_scalar(event);
      case YAML_SEQUENCE_START_EVENT:
        return open_collection(event, NodeKind::kSequence, event.data.sequence_start.tag,
                               event.data.sequence_start.anchor);
      case YAML_MAPPING_START_EVENT:
        return open_collection(event, NodeKind::kMapping, event.data.mapping_start.tag,
                               event.data.mapping_start.anchor);
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        close_collection();
        return {};
      case YAML_ALIAS_EVENT:
        return add_alias(event);
      case YAML_DOCUMENT_END_EVENT:
      case YAML_STREAM_END_EVENT:
        done_ = true;
        return {};
      default:
        return {};
    }
  }

  static base::Status check_version(const yaml_event_t& event) {
    const yaml_version_directive_t* version = event.data.document_start.version_directive;
    if (version == nullptr || (version->major == 1 && version->minor == 1)) return {};
    return base::Error{"yaml: line " + std::to_string(line_of(event)) +
                       ": found incompatible YAML document (version " +
                       std::to_string(version->major) + "." + std::to_string(version->minor) +
                       ", expected 1.1)"};
  }

  base::Status add_scalar(const yaml_event_t& event) {
    const auto& scalar = event.data.scalar;
    if (scalar.length > std::numeric_limits<std::uint32_t>::max()) {
      return base::Error{"yaml: line " + std::to_string(line_of(event)) + ": scalar too long"};
    }
    Node node;
    node.kind = NodeKind::kScalar;
    node.line = line_of(event);
    node.tag = tag_of(scalar.tag);
    node.plain = scalar.style == YAML_PLAIN_SCALAR_STYLE;
    node.text_offset = document_.store_text(
        std::string_view(reinterpret_cast<const char*>(scalar.value), scalar.length));
    node.text_size = static_cast<std::uint32_t>(scalar.length);
    auto index = add(node);
    if (!index) return index.error();
    register_anchor(scalar.anchor, index.value());
    return {};
  }

  base::Status open_collection(const yaml_event_t& event, NodeKind kind, const yaml_char_t* tag,
                               const yaml_char_t* anchor) {
    if (open_.size() >= kMaxNestingDepth) {
      return base::Error{"yaml: line " + std::to_string(line_of(event)) +
                         ": collections nested deeper than " + std::to_string(kMaxNestingDepth) +
                         " levels"};
    }
    Node node;
    node.kind = kind;
    node.line = line_of(event);
    node.tag = tag_of(tag);
    auto index = add(node);
    if (!index) return index.error();
    register_anchor(anchor, index.value());
    open_.push_back(index.value());
    return {};
  }

  void close_collection() {
    document_.mutable_node(open_.back()).link = static_cast<NodeIndex>(document_.size());
    open_.pop_back();
  }

  base::Status add_alias(const yaml_event_t& event) {
    std::string_view name = as_view(event.data.alias.anchor);
    auto anchor = anchors_.find(std::string(name));
    if (anchor == anchors_.end()) {
      return base::Error{"yaml: unknown anchor '" + std::string(name) + "' referenced"};
    }
    Node node;
    node.kind = NodeKind::kAlias;
    node.line = line_of(event);
    node.link = anchor->second;
    // A collection still open contains this alias.
    node.self_ref =
        document_.is_collection(anchor->second) && document_.node(anchor->second).link == 0;
    node.text_offset = document_.store_text(name);
    node.text_size = static_cast<std::uint32_t>(name.size());
    auto index = add(node);
    if (!index) return index.error();
    return {};
  }

  base::Result<NodeIndex> add(const Node& node) {
    if (document_.size() >= std::numeric_limits<NodeIndex>::max() - 1) {
      return base::Error{"yaml: document has too many nodes"};
    }
    return document_.add(node);
  }

  void register_anchor(const yaml_char_t* anchor, NodeIndex index) {
    if (anchor != nullptr) anchors_.insert_or_assign(std::string(as_view(anchor)), index);
  }

  EventParser parser_;
  Document document_;
  std::vector<NodeIndex> open_;
  std::unordered_map<std::string, NodeIndex> anchors_;
  bool done_ = false;
};

}  // namespace

base::Result<Document> read_first_document(std::string_view bytes) {
  return DocumentBuilder(bytes).build();
}

}  // namespace sitedata
