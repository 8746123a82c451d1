// The parsed form of a template: a tree of nodes, each with the byte offset
// where it was written. Nodes and their lists live in a NodeArena owned by
// the loaded template and point to each other with plain pointers, so that
// neither building nor destroying a deep tree recurses, and a large template
// costs few allocations.
//
// Every node can be written back as text in a canonical form
// (.SbcCurrent.Ip6, $x, "text", {{template "name" .}}); rendering errors
// quote the failing element that way.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tmpl/builtins.h"
#include "tmpl/literal.h"
#include "tmpl/value.h"

namespace tmpl {

enum class NodeType : unsigned char {
  List,        // a sequence of text and actions
  Text,        // text copied to the output
  Action,      // {{pipeline}}
  Branch,      // {{if}} / {{with}}, with else-if / else-with arms and an else
  Range,       // {{range}}
  Break,       // {{break}}
  Continue,    // {{continue}}
  Template,    // {{template "name" pipeline}} (and the call part of {{block}})
  Pipe,        // declarations, then commands joined by |
  Command,     // an operand followed by arguments
  Field,       // .A.B
  Variable,    // $x.A.B
  Chain,       // (pipeline).A.B
  Identifier,  // a built-in function name
  Dot,         // .
  Nil,         // nil
  Bool,        // true, false
  Number,      // an untyped number constant
  String,      // a quoted or raw text
};

struct Node {
  Node(NodeType node_type, std::size_t position) : type(node_type), pos(position) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  NodeType type;
  std::size_t pos;  // byte offset in the template text
};

// Where a field or method name was found in a record type the last time it
// was looked up: a guess that the evaluator verifies before using, so that
// one tree can serve several renderings at once without locks.
class SlotHint {
 public:
  static constexpr std::int32_t kUnknown = -1;

  SlotHint() = default;
  SlotHint(const SlotHint& other) : value_(other.load()) {}
  SlotHint& operator=(const SlotHint&) = delete;

  std::int32_t load() const { return value_.load(std::memory_order_relaxed); }
  void store(std::int32_t value) const { value_.store(value, std::memory_order_relaxed); }

 private:
  mutable std::atomic<std::int32_t> value_{kUnknown};
};

// One name of a field chain.
struct FieldStep {
  std::string_view name;  // without the leading dot
  SlotHint hint;
};

// The lists inside nodes: fixed once parsed, stored in the node arena.
template <class T>
using NodeList = std::span<const T>;

struct ListNode : Node {
  explicit ListNode(std::size_t p) : Node(NodeType::List, p) {}
  NodeList<const Node*> items;
};

struct TextNode : Node {
  TextNode(std::size_t p, std::string_view t) : Node(NodeType::Text, p), text(t) {}
  std::string_view text;  // a view into the template's own text
};

struct VariableNode;
struct CommandNode;

struct PipeNode : Node {
  explicit PipeNode(std::size_t p) : Node(NodeType::Pipe, p) {}
  bool is_assign = false;              // the declarations use = rather than :=
  NodeList<const VariableNode*> decl;  // variables declared or assigned
  NodeList<const CommandNode*> cmds;   // at least one
};

struct ActionNode : Node {
  ActionNode(std::size_t p, const PipeNode* pl) : Node(NodeType::Action, p), pipe(pl) {}
  const PipeNode* pipe;
};

struct CommandNode : Node {
  explicit CommandNode(std::size_t p) : Node(NodeType::Command, p) {}
  NodeList<const Node*> args;  // the operand first, then its arguments
};

struct FieldNode : Node {
  explicit FieldNode(std::size_t p) : Node(NodeType::Field, p) {}
  NodeList<FieldStep> steps;
};

struct VariableNode : Node {
  VariableNode(std::size_t p, std::string_view n, int var_id)
      : Node(NodeType::Variable, p), name(n), id(var_id) {}
  std::string_view name;  // with its $
  int id;                 // the same for every variable of the same name
  NodeList<FieldStep> steps;
};

struct ChainNode : Node {
  ChainNode(std::size_t p, const Node* op) : Node(NodeType::Chain, p), operand(op) {}
  const Node* operand;  // a parenthesised pipeline or a function name
  NodeList<FieldStep> steps;
};

struct IdentifierNode : Node {
  IdentifierNode(std::size_t p, std::string_view n, Builtin f)
      : Node(NodeType::Identifier, p), name(n), fn(f) {}
  std::string_view name;
  Builtin fn;
};

struct DotNode : Node {
  explicit DotNode(std::size_t p) : Node(NodeType::Dot, p) {}
};

struct NilNode : Node {
  explicit NilNode(std::size_t p) : Node(NodeType::Nil, p) {}
};

struct BoolNode : Node {
  BoolNode(std::size_t p, bool v) : Node(NodeType::Bool, p), value(v) {}
  bool value;
};

struct NumberNode : Node {
  NumberNode(std::size_t p, std::string_view t, const NumberLiteral& n)
      : Node(NodeType::Number, p), text(t), number(n) {}
  std::string_view text;  // as written
  NumberLiteral number;
};

// The value an untyped number constant has where no parameter type decides:
// an integer for integer and character constants, else a float.
inline Value number_value(const NumberLiteral& number) {
  return number.form == NumberLiteral::Form::Float ? Value::real(number.float_value)
                                                   : Value::integer(number.int_value);
}

struct StringNode : Node {
  StringNode(std::size_t p, std::string_view q, std::string value)
      : Node(NodeType::String, p), quoted(q), constant(Value::text(std::move(value))) {}
  std::string_view quoted;  // as written, quotes included
  Value constant;
};

// {{if}} and {{with}} with their else-if / else-with arms: the first arm
// whose pipeline is true runs, else the else list (if any).
struct BranchNode : Node {
  struct Arm {
    bool is_with;  // sets dot to the pipeline's value
    const PipeNode* pipe;
    const ListNode* body;
  };
  explicit BranchNode(std::size_t p) : Node(NodeType::Branch, p) {}
  NodeList<Arm> arms;  // at least one
  const ListNode* else_body = nullptr;
};

struct RangeNode : Node {
  explicit RangeNode(std::size_t p) : Node(NodeType::Range, p) {}
  const PipeNode* pipe = nullptr;
  const ListNode* body = nullptr;
  const ListNode* else_body = nullptr;
};

struct BreakNode : Node {
  explicit BreakNode(std::size_t p) : Node(NodeType::Break, p) {}
};

struct ContinueNode : Node {
  explicit ContinueNode(std::size_t p) : Node(NodeType::Continue, p) {}
};

// A named template: the main one or one that the file defines.
struct Definition {
  std::string name;
  const ListNode* body = nullptr;
  std::size_t pos = 0;  // where its {{define}} (or {{block}}) stands
};

struct TemplateNode : Node {
  TemplateNode(std::size_t p, std::string_view n) : Node(NodeType::Template, p), name(n) {}
  std::string_view name;               // kept in the node arena
  const PipeNode* pipe = nullptr;      // none: the call passes no value
  const Definition* target = nullptr;  // set once the whole file is parsed; none: undefined
};

// Owns the nodes of a template, the lists inside them and the texts they
// need, all carved out of large blocks.
class NodeArena {
 public:
  NodeArena() = default;
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  ~NodeArena() {
    for (StringNode* node : strings_) node->~StringNode();
  }

  template <class T, class... Args>
  T* make(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T> || std::is_same_v<T, StringNode>);
    T* node = new (memory_.allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    if constexpr (std::is_same_v<T, StringNode>) strings_.push_back(node);
    return node;
  }

  // A copy of `items` kept in the arena.
  template <class T>
  NodeList<T> copy(std::span<const T> items) {
    static_assert(std::is_trivially_destructible_v<T>);
    if (items.empty()) return {};
    T* out = static_cast<T*>(memory_.allocate(sizeof(T) * items.size(), alignof(T)));
    std::uninitialized_copy(items.begin(), items.end(), out);
    return NodeList<T>(out, items.size());
  }

  std::string_view copy_text(std::string_view text) {
    if (text.empty()) return {};
    char* out = static_cast<char*>(memory_.allocate(text.size(), 1));
    std::copy(text.begin(), text.end(), out);
    return std::string_view(out, text.size());
  }

 private:
  std::pmr::monotonic_buffer_resource memory_;
  std::vector<StringNode*> strings_;  // the only nodes that own memory of their own
};

// Appends `node` written back as template text.
void write_node(std::string& out, const Node& node);
std::string node_text(const Node& node);

// Appends `s` in double quotes with \", \\ and control characters escaped.
void write_quoted(std::string& out, std::string_view s);

// Whether `list` holds nothing but white-space text: such a definition
// neither conflicts with nor replaces another of the same name.
bool is_empty_body(const ListNode& list);

}  // namespace tmpl
