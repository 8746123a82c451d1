#include "tmpl/tree.h"

#include <array>
#include <cstdio>

namespace tmpl {
namespace {

void write_steps(std::string& out, const std::vector<FieldStep>& steps) {
  for (const FieldStep& step : steps) {
    out.push_back('.');
    out.append(step.name);
  }
}

// A pipeline inside a command is written in parentheses.
void write_operand(std::string& out, const Node& node) {
  if (node.type == NodeType::Pipe) {
    out.push_back('(');
    write_node(out, node);
    out.push_back(')');
  } else {
    write_node(out, node);
  }
}

void write_pipe(std::string& out, const PipeNode& pipe) {
  for (std::size_t i = 0; i < pipe.decl.size(); ++i) {
    if (i > 0) out.append(", ");
    write_node(out, *pipe.decl[i]);
  }
  if (!pipe.decl.empty()) out.append(pipe.is_assign ? " = " : " := ");
  for (std::size_t i = 0; i < pipe.cmds.size(); ++i) {
    if (i > 0) out.append(" | ");
    write_node(out, *pipe.cmds[i]);
  }
}

void write_branch(std::string& out, const BranchNode& branch) {
  for (std::size_t i = 0; i < branch.arms.size(); ++i) {
    const BranchNode::Arm& arm = branch.arms[i];
    out.append(i == 0 ? "{{" : "{{else ");
    out.append(arm.is_with ? "with " : "if ");
    write_pipe(out, *arm.pipe);
    out.append("}}");
    write_node(out, *arm.body);
  }
  if (branch.else_body != nullptr) {
    out.append("{{else}}");
    write_node(out, *branch.else_body);
  }
  out.append("{{end}}");
}

void write_range(std::string& out, const RangeNode& range) {
  out.append("{{range ");
  write_pipe(out, *range.pipe);
  out.append("}}");
  write_node(out, *range.body);
  if (range.else_body != nullptr) {
    out.append("{{else}}");
    write_node(out, *range.else_body);
  }
  out.append("{{end}}");
}

void write_template_call(std::string& out, const TemplateNode& call) {
  out.append("{{template ");
  write_quoted(out, call.name);
  if (call.pipe != nullptr) {
    out.push_back(' ');
    write_pipe(out, *call.pipe);
  }
  out.append("}}");
}

}  // namespace

NumberNode::NumberNode(std::size_t p, std::string_view t, const NumberLiteral& n)
    : Node(NodeType::Number, p),
      text(t),
      number(n),
      constant(n.form == NumberLiteral::Form::Float ? Value::real(n.float_value)
                                                    : Value::integer(n.int_value)) {}

void write_node(std::string& out, const Node& node) {
  switch (node.type) {
    case NodeType::List:
      for (const Node* item : static_cast<const ListNode&>(node).items) write_node(out, *item);
      return;
    case NodeType::Text:
      out.append(static_cast<const TextNode&>(node).text);
      return;
    case NodeType::Action:
      out.append("{{");
      write_pipe(out, *static_cast<const ActionNode&>(node).pipe);
      out.append("}}");
      return;
    case NodeType::Branch:
      write_branch(out, static_cast<const BranchNode&>(node));
      return;
    case NodeType::Range:
      write_range(out, static_cast<const RangeNode&>(node));
      return;
    case NodeType::Break:
      out.append("{{break}}");
      return;
    case NodeType::Continue:
      out.append("{{continue}}");
      return;
    case NodeType::Template:
      write_template_call(out, static_cast<const TemplateNode&>(node));
      return;
    case NodeType::Pipe:
      write_pipe(out, static_cast<const PipeNode&>(node));
      return;
    case NodeType::Command: {
      const auto& args = static_cast<const CommandNode&>(node).args;
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out.push_back(' ');
        write_operand(out, *args[i]);
      }
      return;
    }
    case NodeType::Field:
      write_steps(out, static_cast<const FieldNode&>(node).steps);
      return;
    case NodeType::Variable: {
      const auto& variable = static_cast<const VariableNode&>(node);
      out.append(variable.name);
      write_steps(out, variable.steps);
      return;
    }
    case NodeType::Chain: {
      const auto& chain = static_cast<const ChainNode&>(node);
      write_operand(out, *chain.operand);
      write_steps(out, chain.steps);
      return;
    }
    case NodeType::Identifier:
      out.append(static_cast<const IdentifierNode&>(node).name);
      return;
    case NodeType::Dot:
      out.push_back('.');
      return;
    case NodeType::Nil:
      out.append("nil");
      return;
    case NodeType::Bool:
      out.append(static_cast<const BoolNode&>(node).value ? "true" : "false");
      return;
    case NodeType::Number:
      out.append(static_cast<const NumberNode&>(node).text);
      return;
    case NodeType::String:
      out.append(static_cast<const StringNode&>(node).quoted);
      return;
  }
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
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          std::array<char, 8> code{};
          std::snprintf(code.data(), code.size(), "\\x%02x", static_cast<unsigned char>(c));
          out.append(code.data());
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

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
