/*
 * Writes a parse tree back as template source and tells whether a body holds nothing but
 * whitespace. A writer's node() counts the depth and dispatch() picks the method for the node's
 * type, which calls node() again for children, so all the recursion shares one output string and
 * one depth counter. Text is appended in source order, and nothing already in the string is
 * changed.
 */
#include "tmpl/tree.h"

#include <array>
#include <cstdio>
#include <span>

namespace tmpl {
namespace {

// Writing back stops descending this deep and writes "..." instead, so that
// quoting an element never needs much stack.
constexpr int kMaxWriteDepth = 500;

class TreeWriter {
 public:
  explicit TreeWriter(std::string& out) : out_(out) {}

  // The depth is restored afterwards, so siblings start from the same count. With the limit at
  // 500, a node with 500 others open around it comes out as "..." and its children are not
  // visited.
  void node(const Node& node) {
    if (depth_ >= kMaxWriteDepth) {
      out_.append("...");
      return;
    }
    ++depth_;
    dispatch(node);
    --depth_;
  }

 private:
  void dispatch(const Node& node);

  void steps(std::span<const FieldStep> steps) {
    for (const FieldStep& step : steps) {
      out_.push_back('.');
      out_.append(step.name);
    }
  }

  // A pipeline inside a command is written in parentheses.
  void operand(const Node& operand) {
    // Without the parentheses, the inner pipeline's words would read as further arguments of the
    // outer command: `len (index .a 0)` would become `len index .a 0`.
    if (operand.type != NodeType::Pipe) {
      node(operand);
      return;
    }
    out_.push_back('(');
    node(operand);
    out_.push_back(')');
  }

  void list(const ListNode& list) {
    for (const Node* item : list.items) node(*item);
  }

  // Gives, for example, `$i, $v := .items | f`. Callers that hold a PipeNode call this directly,
  // which adds no level to the depth count.
  void pipe(const PipeNode& pipe) {
    for (std::size_t i = 0; i < pipe.decl.size(); ++i) {
      if (i > 0) out_.append(", ");
      node(*pipe.decl[i]);
    }
    if (!pipe.decl.empty()) out_.append(pipe.is_assign ? " = " : " := ");
    for (std::size_t i = 0; i < pipe.cmds.size(); ++i) {
      if (i > 0) out_.append(" | ");
      node(*pipe.cmds[i]);
    }
  }

  void command(const CommandNode& command) {
    for (std::size_t i = 0; i < command.args.size(); ++i) {
      if (i > 0) out_.push_back(' ');
      operand(*command.args[i]);
    }
  }

  // An else-if chain is one node with several arms, so it closes with a single end: two arms give
  // `{{if .a}}x{{else if .b}}y{{end}}`. Each arm carries its own keyword.
  void branch(const BranchNode& branch) {
    for (std::size_t i = 0; i < branch.arms.size(); ++i) {
      const BranchNode::Arm& arm = branch.arms[i];
      out_.append(i == 0 ? "{{" : "{{else ");
      out_.append(arm.is_with ? "with " : "if ");
      pipe(*arm.pipe);
      out_.append("}}");
      node(*arm.body);
    }
    // Null means there was no else; a body without items still writes `{{else}}`.
    if (branch.else_body != nullptr) {
      out_.append("{{else}}");
      node(*branch.else_body);
    }
    out_.append("{{end}}");
  }

  void range(const RangeNode& range) {
    out_.append("{{range ");
    pipe(*range.pipe);
    out_.append("}}");
    node(*range.body);
    if (range.else_body != nullptr) {
      out_.append("{{else}}");
      node(*range.else_body);
    }
    out_.append("{{end}}");
  }

  void template_call(const TemplateNode& call) {
    out_.append("{{template ");
    // The name is escaped afresh here, whereas string nodes append their stored quoted form.
    write_quoted(out_, call.name);
    if (call.pipe != nullptr) {
      out_.push_back(' ');
      pipe(*call.pipe);
    }
    out_.append("}}");
  }

  std::string& out_;
  int depth_ = 0;
};

// The type tag alone decides each cast, so it must match the node's real class. A type without a
// case would write nothing.
void TreeWriter::dispatch(const Node& n) {
  switch (n.type) {
    case NodeType::List:
      return list(static_cast<const ListNode&>(n));
    case NodeType::Text:
      out_.append(static_cast<const TextNode&>(n).text);
      return;
    case NodeType::Action:
      out_.append("{{");
      pipe(*static_cast<const ActionNode&>(n).pipe);
      out_.append("}}");
      return;
    case NodeType::Branch:
      return branch(static_cast<const BranchNode&>(n));
    case NodeType::Range:
      return range(static_cast<const RangeNode&>(n));
    case NodeType::Break:
      out_.append("{{break}}");
      return;
    case NodeType::Continue:
      out_.append("{{continue}}");
      return;
    case NodeType::Template:
      return template_call(static_cast<const TemplateNode&>(n));
    case NodeType::Pipe:
      return pipe(static_cast<const PipeNode&>(n));
    case NodeType::Command:
      return command(static_cast<const CommandNode&>(n));
    case NodeType::Field:
      return steps(static_cast<const FieldNode&>(n).steps);
    case NodeType::Variable: {
      const auto& variable = static_cast<const VariableNode&>(n);
      out_.append(variable.name);
      return steps(variable.steps);
    }
    case NodeType::Chain: {
      const auto& chain = static_cast<const ChainNode&>(n);
      // A pipeline operand keeps its parentheses, as in `(index .a 0).b`, so the steps apply to
      // its result.
      operand(*chain.operand);
      return steps(chain.steps);
    }
    case NodeType::Identifier:
      out_.append(static_cast<const IdentifierNode&>(n).name);
      return;
    case NodeType::Dot:
      out_.push_back('.');
      return;
    case NodeType::Nil:
      out_.append("nil");
      return;
    case NodeType::Bool:
      out_.append(static_cast<const BoolNode&>(n).value ? "true" : "false");
      return;
    case NodeType::Number:
      out_.append(static_cast<const NumberNode&>(n).text);
      return;
    case NodeType::String:
      out_.append(static_cast<const StringNode&>(n).quoted);
      return;
  }
}

}  // namespace

// Appends to `out`; each call has its own writer, so the depth starts at zero.
void write_node(std::string& out, const Node& node) {
  TreeWriter(out).node(node);
}

std::string node_text(const Node& node) {
  std::string out;
  write_node(out, node);
  return out;
}

void write_quoted(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char c : s) {
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\r':
        out.append("\\r");
        break;
      default:
        // The cast matters where char is signed: bytes from 0x80 up would be negative and pass for
        // control characters. As it is, they are copied unchanged, which keeps UTF-8 text whole.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          std::array<char, 8> code{};
          // Byte 0x01 becomes `\x01`: four characters and the terminator, within the eight
          // available.
          std::snprintf(code.data(), code.size(), "\\x%02x", static_cast<unsigned char>(c));
          out.append(code.data());
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

// True for a list without items as well. A single node other than text makes the body non-empty,
// even if it would render nothing.
bool is_empty_body(const ListNode& list) {
  for (const Node* item : list.items) {
    if (item->type != NodeType::Text) return false;
    for (char c : static_cast<const TextNode&>(*item).text) {
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
  }
  return true;
}

}  // namespace tmpl
