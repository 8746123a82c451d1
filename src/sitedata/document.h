// The first YAML document of a file as a flat tree of nodes.
//
// Nodes are stored in the order they start in the file (pre-order), so the
// children of a collection are the nodes that follow it up to the end of
// its subtree: the first child is the next node, and each child's next
// sibling is the node after that child's own subtree. A mapping's children
// alternate key, value. An alias is a leaf that refers to the anchored node
// it stands for; it is a reference, not a copy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sitedata/scalar_tag.h"

namespace sitedata {

using NodeIndex = std::uint32_t;

enum class NodeKind : std::uint8_t { kScalar, kMapping, kSequence, kAlias };

struct Node {
  std::uint64_t text_offset = 0;  // scalar: its text; alias: its anchor name
  std::uint32_t text_size = 0;
  // Collection: index one past the last node of its subtree (0 while the
  // collection is still open). Alias: the node it refers to.
  NodeIndex link = 0;
  std::uint32_t line = 0;  // 1-based line where the node begins
  NodeKind kind = NodeKind::kScalar;
  Tag tag = Tag::kNone;   // the tag written in the file, if any
  bool plain = false;     // scalar written without quotes or block indicator
  bool self_ref = false;  // alias written inside the node it refers to
};

class Document {
 public:
  // True for an empty file or one without any document.
  bool empty() const { return nodes_.empty(); }
  static constexpr NodeIndex root() { return 0; }
  std::size_t size() const { return nodes_.size(); }

  const Node& node(NodeIndex index) const { return nodes_[index]; }
  std::string_view text(NodeIndex index) const {
    const Node& n = nodes_[index];
    return std::string_view(texts_).substr(n.text_offset, n.text_size);
  }
  bool is_collection(NodeIndex index) const {
    NodeKind kind = nodes_[index].kind;
    return kind == NodeKind::kMapping || kind == NodeKind::kSequence;
  }
  // One past the last node of the subtree that starts at `index`.
  NodeIndex subtree_end(NodeIndex index) const {
    return is_collection(index) ? nodes_[index].link : index + 1;
  }
  // Aliases resolve to the node they refer to; other nodes to themselves.
  NodeIndex target(NodeIndex index) const {
    return nodes_[index].kind == NodeKind::kAlias ? nodes_[index].link : index;
  }

  // Building, in file order.
  NodeIndex add(const Node& node) {
    nodes_.push_back(node);
    return static_cast<NodeIndex>(nodes_.size() - 1);
  }
  Node& mutable_node(NodeIndex index) { return nodes_[index]; }
  // Stores `text` and returns its offset.
  std::uint64_t store_text(std::string_view text) {
    std::uint64_t offset = texts_.size();
    texts_.append(text);
    return offset;
  }

 private:
  std::vector<Node> nodes_;
  std::string texts_;
};

}  // namespace sitedata
