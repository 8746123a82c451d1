// The first YAML document of a file as a flat tree of nodes.
//
// Nodes are stored in the order they start in the file (pre-order), so the
// children of a collection are the nodes that follow it up to the end of
// its subtree: the first child is the next node, and each child's next
// sibling is the node after that child's own subtree. A mapping's children
// alternate key, value. An alias is a leaf that refers to the anchored node
// it stands for; it is a reference, not a copy.
//
// The value of a top-level key that nothing decodes is kept only as a
// `kSkipped` placeholder; anchored nodes inside it are still stored, inside
// the placeholder's subtree, so that aliases elsewhere can refer to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sitedata/large_buffer_allocator.h"
#include "sitedata/scalar_tag.h"

namespace sitedata {

using NodeIndex = std::uint32_t;

enum class NodeKind : std::uint8_t { kScalar, kMapping, kSequence, kAlias, kSkipped };

struct Node {
  // Scalar: its text; alias: its anchor name (an offset into the
  // document's texts). Other nodes: where the texts of their subtree begin.
  // Offsets grow with the node index.
  std::uint32_t text = 0;
  // Mapping, sequence or skipped value: index one past the last node of its
  // subtree (0 while it is still open). Alias: the node it refers to.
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
  // Nodes stored.
  std::size_t size() const { return nodes_.size(); }
  // Nodes in the file's first document, stored or skipped.
  std::size_t nodes_read() const { return nodes_read_; }

  const Node& node(NodeIndex index) const { return nodes_[index]; }
  std::string_view text(NodeIndex index) const;
  bool has_subtree(NodeIndex index) const {
    NodeKind kind = nodes_[index].kind;
    return kind == NodeKind::kMapping || kind == NodeKind::kSequence || kind == NodeKind::kSkipped;
  }
  // One past the last node of the subtree that starts at `index`.
  NodeIndex subtree_end(NodeIndex index) const {
    return has_subtree(index) ? nodes_[index].link : index + 1;
  }
  // Aliases resolve to the node they refer to; other nodes to themselves.
  NodeIndex target(NodeIndex index) const {
    return nodes_[index].kind == NodeKind::kAlias ? nodes_[index].link : index;
  }
  // The bytes that the texts of the subtree at `index` take (with a few
  // bytes of bookkeeping per text): what a use of an alias of it expands.
  std::size_t subtree_text_bytes(NodeIndex index) const {
    NodeIndex end = subtree_end(index);
    std::size_t end_offset = end < nodes_.size() ? nodes_[end].text : texts_.size();
    return end_offset - nodes_[index].text;
  }
  // The size of the file the document was read from.
  std::size_t file_bytes() const { return file_bytes_; }

  // Building, in file order.
  // Notes the size of the file that the document is read from, and sets
  // room aside for its nodes and texts.
  void reserve_for(std::size_t bytes);
  NodeIndex add(const Node& node) {
    nodes_.push_back(node);
    return static_cast<NodeIndex>(nodes_.size() - 1);
  }
  Node& mutable_node(NodeIndex index) { return nodes_[index]; }
  // Stores `text` and gives the value for Node::text.
  std::uint32_t store_text(std::string_view text);
  // Room left for texts; all texts of a document share 4 GiB.
  bool text_fits(std::size_t size) const;
  // The offset of the next text to be stored: Node::text for nodes that
  // have no text of their own.
  std::uint32_t text_position() const { return static_cast<std::uint32_t>(texts_.size()); }
  void count_read_node() { ++nodes_read_; }

 private:
  std::vector<Node, LargeBufferAllocator<Node>> nodes_;
  // Each text as its length (7 bits a byte, low bits first, high bit set on
  // all but the last byte) followed by its bytes.
  std::basic_string<char, std::char_traits<char>, LargeBufferAllocator<char>> texts_;
  std::size_t nodes_read_ = 0;
  std::size_t file_bytes_ = 0;
};

}  // namespace sitedata
