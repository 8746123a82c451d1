/*
 * Turns libyaml's event stream into the flat, pre-order Document. After a check of the tag
 * directives, a builder pulls one event at a time, charges its tag to a budget and lets `take` add
 * the matching node. A stack with one level per open collection decides whether a new node is
 * stored, replaced by a placeholder or dropped. Anchored nodes are stored wherever they stand, so
 * an alias can be resolved as soon as it is read. The first error ends the build, and a builder
 * serves for one build, because the finished document is moved out of it.
 */
#include "sitedata/document_reader.h"

#include <yaml.h>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "sitedata/event_parser.h"
#include "sitedata/tag_directives.h"

namespace sitedata {
namespace {

// Marks the level of a dropped collection, which has no node to complete when it closes. `add`
// keeps real indexes below this value.
constexpr NodeIndex kNotStored = std::numeric_limits<NodeIndex>::max();

// libyaml gives a null pointer for an absent tag or anchor, and a string_view must not be built
// from one; an empty view stands in.
std::string_view as_view(const yaml_char_t* text) {
  return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

// libyaml counts lines from 0, so a node on the first line gives 1.
std::uint32_t line_of(const yaml_event_t& event) {
  return static_cast<std::uint32_t>(event.start_mark.line + 1);
}

Tag tag_of(const yaml_char_t* tag) {
  return tag == nullptr ? Tag::kNone : tag_from_uri(as_view(tag));
}

std::string line_prefix(const yaml_event_t& event) {
  return "yaml: line " + std::to_string(line_of(event)) + ": ";
}

// What the builder does with the nodes that start in one open collection.
struct Level {
  NodeIndex node = kNotStored;  // the collection's node, or its placeholder
  bool skip_children = false;   // store only anchored children
  bool top_level_mapping = false;
  bool expecting_value = false;  // top-level mapping: next node is a value
  bool skip_next_value = false;  // top-level mapping: its key is not decoded
};

// How one node that starts is kept.
enum class Keeping { kStore, kPlaceholder, kDrop };

class DocumentBuilder {
 public:
  // The tag budget grows with the file: 1,000 bytes allow 4,000 + 16,777,216 = 16,781,216 bytes of
  // tag text.
  DocumentBuilder(std::string_view bytes, std::span<const std::string_view> decoded_keys)
      : parser_(bytes),
        decoded_keys_(decoded_keys),
        tag_bytes_left_(bytes.size() * kTagBytesPerFileByte + kSpareTagBytes) {
    document_.reserve_for(bytes.size());
  }

  base::Result<Document> build() {
    while (!done_) {
      auto event = parser_.next();
      if (!event) return event.error();
      // Charged before the node is examined, so tags inside skipped values count as well.
      if (base::Status spent = spend_tag_bytes(*event.value()); !spent) return spent.error();
      base::Status status = take(*event.value());
      if (!status) return status.error();
    }
    // document_ is a member, so without the move the whole tree would be copied into the result.
    return std::move(document_);
  }

 private:
  // event.data is a union: the event type decides which member may be read. Events of other types
  // leave `tag` null and cost nothing.
  base::Status spend_tag_bytes(const yaml_event_t& event) {
    const yaml_char_t* tag = nullptr;
    if (event.type == YAML_SCALAR_EVENT) tag = event.data.scalar.tag;
    if (event.type == YAML_SEQUENCE_START_EVENT) tag = event.data.sequence_start.tag;
    if (event.type == YAML_MAPPING_START_EVENT) tag = event.data.mapping_start.tag;
    if (tag == nullptr) return {};
    const std::size_t bytes = as_view(tag).size();
    // Compared before subtracting, since the unsigned remainder would otherwise wrap round to a
    // huge budget.
    if (bytes > tag_bytes_left_) {
      return base::Error{line_prefix(event) + "document contains excessive tag text"};
    }
    tag_bytes_left_ -= bytes;
    return {};
  }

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
        done_ = true;
        return event.data.document_end.implicit ? check_nothing_follows() : base::Status{};
      // Reached only when the file holds no document, as a document's end stops the loop earlier;
      // the Document is then still empty.
      case YAML_STREAM_END_EVENT:
        done_ = true;
        return {};
      default:
        return {};
    }
  }

  // The first document ended without "...": what comes next must be the end
  // of the file or the "---" of a next document. Anything else would still
  // belong to the first document, where it has no place, and is its syntax
  // error (libyaml reports it on the next event). The event of a next
  // document's start is not examined: nothing of that document is decoded.
  base::Status check_nothing_follows() {
    auto next = parser_.next();
    if (!next) return next.error();
    return {};
  }

  static base::Status check_version(const yaml_event_t& event) {
    const yaml_version_directive_t* version = event.data.document_start.version_directive;
    if (version == nullptr || (version->major == 1 && version->minor == 1)) return {};
    return base::Error{line_prefix(event) + "found incompatible YAML document (version " +
                       std::to_string(version->major) + "." + std::to_string(version->minor) +
                       ", expected 1.1)"};
  }

  // Decides how a node that starts now is kept, and notes a top-level key.
  Keeping keeping(const yaml_event_t& event, bool anchored) {
    // `keeping` must run exactly once for each node that starts: it counts the node, dropped or
    // not, and in the top-level mapping flips between key and value. A second call would take a
    // key for its value. With "a" not decoded, "a: 1" stores the key and turns 1 into a
    // placeholder, while "a: &x 1" stores both.
    document_.count_read_node();
    if (levels_.empty()) return Keeping::kStore;
    Level& parent = levels_.back();
    if (parent.top_level_mapping) {
      bool is_value = parent.expecting_value;
      parent.expecting_value = !is_value;
      if (!is_value) {
        parent.skip_next_value = is_skippable_key(event);
        return Keeping::kStore;
      }
      if (parent.skip_next_value && !anchored) return Keeping::kPlaceholder;
      return Keeping::kStore;
    }
    if (parent.skip_children && !anchored) return Keeping::kDrop;
    return Keeping::kStore;
  }

  bool is_skippable_key(const yaml_event_t& event) const {
    // A key that is an alias, a collection or a tagged scalar is not judged by its text here, so
    // its value is kept.
    if (event.type != YAML_SCALAR_EVENT || event.data.scalar.tag != nullptr) return false;
    std::string_view text(reinterpret_cast<const char*>(event.data.scalar.value),
                          event.data.scalar.length);
    // A plain "<<" is YAML's merge key, whose value can supply decoded keys, so it must be kept. A
    // quoted "<<" is an ordinary key.
    if (text == "<<" && event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE) return false;
    return std::find(decoded_keys_.begin(), decoded_keys_.end(), text) == decoded_keys_.end();
  }

  base::Status add_scalar(const yaml_event_t& event) {
    const auto& scalar = event.data.scalar;
    Keeping how = keeping(event, scalar.anchor != nullptr);
    if (how == Keeping::kDrop) return {};
    if (how == Keeping::kPlaceholder) return add_placeholder(event);
    // Checked first because Node::text is a 32-bit offset, which could not address text stored
    // past the limit.
    if (!document_.text_fits(scalar.length)) {
      return base::Error{line_prefix(event) + "document text too large"};
    }
    Node node;
    node.kind = NodeKind::kScalar;
    node.line = line_of(event);
    node.tag = tag_of(scalar.tag);
    node.plain = scalar.style == YAML_PLAIN_SCALAR_STYLE;
    // The length is passed along because a scalar may contain zero bytes, for instance from the
    // escape "\0" in double quotes.
    node.text = document_.store_text(
        std::string_view(reinterpret_cast<const char*>(scalar.value), scalar.length));
    auto index = add(node);
    if (!index) return index.error();
    register_anchor(scalar.anchor, index.value());
    return {};
  }

  base::Status open_collection(const yaml_event_t& event, NodeKind kind, const yaml_char_t* tag,
                               const yaml_char_t* anchor) {
    // Dropped collections have levels too, so the limit holds inside skipped values. With 100
    // collections open, the next one fails.
    if (levels_.size() >= kMaxNestingDepth) {
      return base::Error{line_prefix(event) + "collections nested deeper than " +
                         std::to_string(kMaxNestingDepth) + " levels"};
    }
    bool root = levels_.empty();
    Keeping how = keeping(event, anchor != nullptr);
    Level level;
    if (how == Keeping::kDrop) {
      // The level is pushed even though nothing is stored, so that the collection's end event pops
      // its own level and not its parent's.
      level.skip_children = true;
    } else if (how == Keeping::kPlaceholder) {
      if (auto added = add_placeholder(event); !added) return added;
      // add_placeholder returns only a status; the node it added is the last one.
      level.node = static_cast<NodeIndex>(document_.size() - 1);
      level.skip_children = true;
    } else {
      Node node;
      node.kind = kind;
      node.line = line_of(event);
      node.tag = tag_of(tag);
      // A collection has no text, so it takes the offset where its descendants' texts will begin.
      // subtree_text_bytes subtracts such offsets.
      node.text = document_.text_position();
      auto index = add(node);
      if (!index) return index.error();
      register_anchor(anchor, index.value());
      // skip_children stays false, so an anchored collection inside a skipped value is stored with
      // all its contents, which an alias of it may need.
      level.node = index.value();
      level.top_level_mapping = root && kind == NodeKind::kMapping;
    }
    levels_.push_back(level);
    return {};
  }

  void close_collection() {
    NodeIndex node = levels_.back().node;
    if (node != kNotStored) {
      // One past the last stored descendant: a root mapping holding only "a: 1" has nodes 0, 1 and
      // 2 and gets link 3. The result is above the node's own index, hence never 0, the value that
      // marks a collection as open.
      document_.mutable_node(node).link = static_cast<NodeIndex>(document_.size());
    }
    levels_.pop_back();
  }

  base::Status add_alias(const yaml_event_t& event) {
    std::string_view name = as_view(event.data.alias.anchor);
    auto anchor = anchors_.find(std::string(name));
    // Looked up before `keeping` can drop the alias, so an unknown name fails even inside a
    // skipped value.
    if (anchor == anchors_.end()) {
      return base::Error{"yaml: unknown anchor '" + std::string(name) + "' referenced"};
    }
    Keeping how = keeping(event, false);
    if (how == Keeping::kDrop) return {};
    if (how == Keeping::kPlaceholder) return add_placeholder(event);
    if (!document_.text_fits(name.size())) {
      return base::Error{line_prefix(event) + "document text too large"};
    }
    Node node;
    node.kind = NodeKind::kAlias;
    node.line = line_of(event);
    // Fixed now: anchoring the name again later changes the map, not this node. In "&a [*a]" the
    // sequence's link is still 0 here, so the alias is marked self_ref.
    node.link = anchor->second;
    // A collection still open contains this alias.
    node.self_ref =
        document_.has_subtree(anchor->second) && document_.node(anchor->second).link == 0;
    node.text = document_.store_text(name);
    auto index = add(node);
    if (!index) return index.error();
    return {};
  }

  // A stand-in for a skipped value; a scalar's ends at once, a
  // collection's when the collection closes.
  base::Status add_placeholder(const yaml_event_t& event) {
    Node node;
    node.kind = NodeKind::kSkipped;
    node.line = line_of(event);
    node.text = document_.text_position();
    auto index = add(node);
    if (!index) return index.error();
    if (event.type != YAML_SEQUENCE_START_EVENT && event.type != YAML_MAPPING_START_EVENT) {
      document_.mutable_node(index.value()).link = index.value() + 1;
    }
    return {};
  }

  base::Result<NodeIndex> add(const Node& node) {
    // The last index given out is kNotStored - 2, so a subtree end, one past it, also stays below
    // kNotStored and fits NodeIndex.
    if (document_.size() >= kNotStored - 1) return too_many_nodes();
    return document_.add(node);
  }

  static base::Error too_many_nodes() { return base::Error{"yaml: document has too many nodes"}; }

  void register_anchor(const yaml_char_t* anchor, NodeIndex index) {
    if (anchor != nullptr) anchors_.insert_or_assign(std::string(as_view(anchor)), index);
  }

  EventParser parser_;
  // A view of the caller's keys, which must outlive the builder.
  std::span<const std::string_view> decoded_keys_;
  std::size_t tag_bytes_left_;
  Document document_;
  // One entry per open collection, innermost last; empty before the root node and after it closes.
  std::vector<Level> levels_;
  std::unordered_map<std::string, NodeIndex> anchors_;
  bool done_ = false;
};

}  // namespace

base::Result<Document> read_first_document(std::string_view bytes,
                                           std::span<const std::string_view> decoded_keys) {
  // Works on the raw bytes before the builder pulls any event, so too many directives are refused
  // without parsing the document.
  if (auto checked = check_tag_directives(bytes); !checked) return checked.error();
  return DocumentBuilder(bytes, decoded_keys).build();
}

}  // namespace sitedata
