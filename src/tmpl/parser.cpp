/*
 * Turns template text into a tree by recursive descent and records each named body in the
 * TemplateSet. build_template_set runs one Parser on a large stack. The parser reads the top-level
 * list, whose actions go to their own parsing functions; these return to parse_list for bodies and
 * to parse_pipeline for expressions. The first error is kept in error_, and null or false results
 * carry the failure up. Template calls are linked to definitions only at the end, so a call may
 * come before the definition it names.
 */
#include "tmpl/parser.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tmpl/builtins.h"
#include "tmpl/large_stack.h"
#include "tmpl/lexer.h"
#include "tmpl/literal.h"
#include "tmpl/text_position.h"
#include "tmpl/variable_scope.h"

namespace tmpl {
namespace {

// Room for kMaxNesting levels of the parser's recursion, with a wide margin.
constexpr std::size_t kParseStackBytes = std::size_t{512} << 20;

// Faulty input and the end of the text count too, so that parse_command stops there and leaves the
// report to parse_commands.
bool is_pipeline_end(TokenKind kind) {
  return kind == TokenKind::Pipe || kind == TokenKind::RightDelim ||
         kind == TokenKind::RightParen || kind == TokenKind::EndOfInput || kind == TokenKind::Error;
}

// A token as error texts show it.
std::string describe(const Token& token) {
  if (token.kind == TokenKind::EndOfInput) return "EOF";
  constexpr std::size_t kShown = 20;
  std::string shown(token.text.substr(0, kShown));
  // A token of 25 bytes shows its first 20 and three dots; one of exactly 20 is shown whole.
  if (token.text.size() > kShown) shown += "...";
  return "\"" + shown + "\"";
}

// Lists under construction. A nested construct pushes its items above those
// of the enclosing one and takes them off before the enclosing one goes on,
// so one stack serves all levels; finished lists move into the node arena.
template <class T>
class ScratchStack {
 public:
  // Taken before the first push of a level. Everything above the mark then belongs to that level,
  // and an enclosing level must not push until the inner one has called take.
  std::size_t mark() const { return items_.size(); }
  std::size_t count_since(std::size_t mark) const { return items_.size() - mark; }
  void push(const T& item) { items_.push_back(item); }

  // Copies the items above the mark to the arena and drops them here. After an error it is not
  // called and the items stay behind, which does no harm because the whole parse ends.
  NodeList<T> take(NodeArena& arena, std::size_t mark) {
    NodeList<T> list = arena.copy(std::span<const T>(items_).subspan(mark));
    while (items_.size() > mark) items_.pop_back();
    return list;
  }

 private:
  std::vector<T> items_;
};

// What the parsing functions return once an error is recorded: a null node
// or false.
struct Failed {
  // Converts to a pointer to whatever node type the caller returns, so `return fail(...)` works in
  // each of the parsing functions that give a node.
  template <class T>
  operator T*() const {  // NOLINT: converts on purpose
    return nullptr;
  }
  operator bool() const { return false; }  // NOLINT: converts on purpose
};

// Serves a single run. Nesting, scopes and scratch stacks are put back only on success, so after
// an error the object is of no further use except for its message.
class Parser {
 public:
  Parser(detail::TemplateSet& set, const StackLimit& stack)
      : set_(set), lexer_(set.text), stack_(stack) {}

  base::Status run();

 private:
  // How a list of text and actions ended.
  struct ListEnd {
    enum Kind { End, Else, EndOfInput } kind = EndOfInput;
    // The {{end}} or {{else}} keyword, or the end of the input; callers report errors at its
    // position.
    Token token;
  };

  // Tokens.
  Token next();
  Token peek();
  // The last token put back is the first to be read again, so several must be put back in reverse
  // order.
  void backup(const Token& token) { pending_.push_back(token); }

  // Errors: the first one recorded wins.
  Failed fail(std::size_t pos, std::string description);
  Failed unexpected(const Token& token, std::string_view context);
  // Must be paired with leave_nesting once the construct is complete; the failing paths leave the
  // count raised.
  bool enter_nesting(std::size_t pos);
  void leave_nesting() { --nesting_; }

  // Lists and actions.
  ListNode* parse_list(ListEnd& end);
  const Node* parse_action(const Token& left_delim);
  bool parse_definition();
  const Node* parse_branch();
  const Node* parse_range();
  const Node* parse_template_call(const Token& left_delim);
  const Node* parse_block(const Token& left_delim);
  const Node* parse_loop_control(const Token& left_delim);
  ListNode* parse_body(std::string_view context);
  std::optional<std::string> parse_template_name(std::string_view context);
  bool expect_right_delim(std::string_view context);

  // Pipelines.
  PipeNode* parse_pipeline(std::string_view context, TokenKind end_kind, std::size_t max_decls);
  bool parse_declarations(PipeNode& pipe, std::string_view context, std::size_t max_decls);
  bool parse_commands(PipeNode& pipe, std::string_view context, TokenKind end_kind);
  bool check_pipeline_stages(const PipeNode& pipe);
  CommandNode* parse_command();
  Node* parse_operand();
  Node* parse_term(const Token& token);
  Node* parse_chain(Node* term);

  // Variables and definitions.
  int variable_id(std::string_view name);
  bool add_definition(std::string name, const ListNode* body, std::size_t pos,
                      bool is_main = false);

  detail::TemplateSet& set_;
  Lexer lexer_;
  StackLimit stack_;
  std::vector<Token> pending_;
  std::optional<std::string> error_;
  VariableScope scope_;
  // One id for each distinct name in the whole set, not for each declaration. Two templates that
  // both use $x share its id.
  std::unordered_map<std::string_view, int> variable_ids_;
  // The keys are views of the names inside the Definition objects.
  std::unordered_map<std::string_view, Definition*> definitions_;
  // Calls still waiting for their target, which run fills in.
  std::vector<TemplateNode*> calls_;
  ScratchStack<const Node*> node_scratch_;  // list items and command arguments
  ScratchStack<const CommandNode*> command_scratch_;
  ScratchStack<FieldStep> step_scratch_;
  int nesting_ = 0;
  // 1 while reading the top level, the only place where {{define}} may stand.
  int list_depth_ = 0;
  // Ranges around the current place within the same template body.
  int loop_depth_ = 0;
};

base::Status Parser::run() {
  // `$` enters the map first with its fixed id. variable_id numbers a new name by the map's size,
  // so the names that follow count from 1.
  variable_ids_.emplace("$", VariableScope::kDollar);
  scope_.enter_body();
  ListEnd end;
  ListNode* main = parse_list(end);
  // An {{end}} or {{else}} without an opening construct ends the top-level list early; only the
  // end of the input is a proper end here.
  if (main != nullptr && end.kind != ListEnd::EndOfInput) {
    fail(end.token.pos, end.kind == ListEnd::End ? "unexpected {{end}}" : "unexpected {{else}}");
  }
  // `main` is null only when an error is recorded, so the test also guards the call. Definitions
  // in the text were added while parsing, so the main body comes last.
  if (!error_) add_definition(set_.name, main, 0, true);
  if (error_) return base::Error{*error_};
  // All definitions are known by now. A name that has none is not reported as an error here.
  for (TemplateNode* call : calls_) call->target = set_.find(call->name);
  // Looked up by name because the main body may be empty while a {{define}} of the same name is
  // not; that definition is then the main template.
  set_.main = set_.find(set_.name);
  set_.variable_ids = static_cast<int>(variable_ids_.size());
  return {};
}

Token Parser::next() {
  if (!pending_.empty()) {
    Token token = pending_.back();
    pending_.pop_back();
    return token;
  }
  Token token = lexer_.next();
  // Recorded as soon as the token is read. Callers that meet an Error token need only give up, and
  // a later "unexpected" message cannot replace this one.
  if (token.kind == TokenKind::Error) fail(token.pos, std::string(token.text));
  return token;
}

// Repeated calls give the same token, because it goes back on top of the pending ones. Reading it
// may already record a lexer error.
Token Parser::peek() {
  Token token = next();
  backup(token);
  return token;
}

Failed Parser::fail(std::size_t pos, std::string description) {
  if (!error_) {
    TextPosition where = locate(set_.text, pos);
    error_ = "template: " + set_.name + ":" + std::to_string(where.line) + ": " + description;
  }
  return {};
}

Failed Parser::unexpected(const Token& token, std::string_view context) {
  return fail(token.pos, "unexpected " + describe(token) + " in " + std::string(context));
}

bool Parser::enter_nesting(std::size_t pos) {
  // Counts before comparing, so kMaxNesting levels are allowed and the next one fails.
  if (++nesting_ > kMaxNesting) {
    fail(pos, "nesting too deep: more than " + std::to_string(kMaxNesting) + " levels");
    return false;
  }
  // Checked besides the count, since run_on_large_stack may settle for a smaller stack than was
  // asked for.
  if (stack_.exhausted()) {
    fail(pos, "nesting too deep for the stack");
    return false;
  }
  return true;
}

// Reads text and actions up to an {{end}}, an {{else (whose remainder is
// left for the caller), or the end of the input.
ListNode* Parser::parse_list(ListEnd& end) {
  // Lowers the depth on each way out, including the many early returns on errors.
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(++d) {}
    ~DepthGuard() { --depth; }
  } guard(list_depth_);
  ListNode* list = set_.nodes.make<ListNode>(peek().pos);
  std::size_t mark = node_scratch_.mark();
  // Hands the caller the reason for the end and moves this list's items, and no others, into the
  // node.
  auto finish = [&](ListEnd::Kind kind, const Token& token) {
    end = ListEnd{kind, token};
    list->items = node_scratch_.take(set_.nodes, mark);
    return list;
  };
  for (;;) {
    Token token = next();
    switch (token.kind) {
      case TokenKind::Text:
        node_scratch_.push(set_.nodes.make<TextNode>(token.pos, token.text));
        continue;
      case TokenKind::EndOfInput:
        return finish(ListEnd::EndOfInput, token);
      case TokenKind::LeftDelim:
        break;
      default:
        return fail(token.pos, "unexpected " + describe(token));
    }
    Token keyword = peek();
    if (keyword.kind == TokenKind::End) {
      // The closing delimiter of {{end}} is read here, but not that of {{else, because an `if` or
      // `with` may follow it.
      next();
      if (!expect_right_delim("end")) return nullptr;
      return finish(ListEnd::End, keyword);
    }
    if (keyword.kind == TokenKind::Else) {
      next();
      return finish(ListEnd::Else, keyword);
    }
    if (keyword.kind == TokenKind::Define) {
      // Depth 1 means the list started by run. Bodies of branches, ranges, blocks and definitions
      // are at least at 2, so a {{define}} inside them is refused.
      if (list_depth_ != 1) return fail(keyword.pos, "{{define}} allowed only at top level");
      if (!parse_definition()) return nullptr;
      // A definition leaves no item in the list; it prints nothing where it stands.
      continue;
    }
    const Node* item = parse_action(token);
    if (item == nullptr) return nullptr;
    node_scratch_.push(item);
  }
}

// Only peeks at the keyword, because each of the functions called here reads it itself.
// `left_delim` goes along to those whose nodes are placed at the opening delimiter.
const Node* Parser::parse_action(const Token& left_delim) {
  switch (peek().kind) {
    case TokenKind::If:
    case TokenKind::With:
      return parse_branch();
    case TokenKind::Range:
      return parse_range();
    case TokenKind::Template:
      return parse_template_call(left_delim);
    case TokenKind::Block:
      return parse_block(left_delim);
    case TokenKind::Break:
    case TokenKind::Continue:
      return parse_loop_control(left_delim);
    default:
      break;
  }
  PipeNode* pipe = parse_pipeline("command", TokenKind::RightDelim, 1);
  if (pipe == nullptr) return nullptr;
  return set_.nodes.make<ActionNode>(left_delim.pos, pipe);
}

bool Parser::parse_definition() {
  Token keyword = next();
  std::optional<std::string> name = parse_template_name("define clause");
  if (!name || !expect_right_delim("define clause")) return false;
  // The body starts with its own set of variables and cannot see those of the surrounding text.
  // loop_depth_ needs no reset, unlike in parse_block, as a definition stands at top level,
  // outside any range.
  VariableScope::Body outer = scope_.enter_body();
  ListNode* body = parse_body("define");
  scope_.leave_body(outer);
  return body != nullptr && add_definition(std::move(*name), body, keyword.pos);
}

// {{if}} or {{with}}, with any {{else if}} / {{else with}} arms, an optional
// {{else}} and the {{end}}. Variables declared in any arm live to the end.
const Node* Parser::parse_branch() {
  Token keyword = next();
  // Entered once for the whole chain: further arms go round the loop instead of recursing, so a
  // long row of {{else if}} costs one level.
  if (!enter_nesting(keyword.pos)) return nullptr;
  auto* branch = set_.nodes.make<BranchNode>(keyword.pos);
  std::size_t mark = scope_.mark();
  bool is_with = keyword.kind == TokenKind::With;
  std::vector<BranchNode::Arm> arms;
  for (;;) {
    PipeNode* pipe = parse_pipeline(is_with ? "with" : "if", TokenKind::RightDelim, 1);
    if (pipe == nullptr) return nullptr;
    ListEnd end;
    ListNode* body = parse_list(end);
    if (body == nullptr) return nullptr;
    // `is_with` belongs to the arm just read and must be stored before the keyword of the next arm
    // changes it.
    arms.push_back(BranchNode::Arm{is_with, pipe, body});
    if (end.kind == ListEnd::End) break;
    if (end.kind == ListEnd::EndOfInput) return fail(end.token.pos, "unexpected EOF");
    Token after_else = next();
    // The delimiter after `else if` is still unread and ends the next arm's pipeline. One {{end}}
    // closes the whole chain.
    if (after_else.kind == TokenKind::If || after_else.kind == TokenKind::With) {
      is_with = after_else.kind == TokenKind::With;
      continue;
    }
    if (after_else.kind != TokenKind::RightDelim) return unexpected(after_else, "else");
    branch->else_body = parse_body(is_with ? "with" : "if");
    if (branch->else_body == nullptr) return nullptr;
    break;
  }
  branch->arms = set_.nodes.copy(std::span<const BranchNode::Arm>(arms));
  scope_.pop_to(mark);
  leave_nesting();
  return branch;
}

const Node* Parser::parse_range() {
  Token keyword = next();
  if (!enter_nesting(keyword.pos)) return nullptr;
  auto* range = set_.nodes.make<RangeNode>(keyword.pos);
  std::size_t mark = scope_.mark();
  // Up to two variables, as in `$i, $v := .List`; other constructs take one.
  range->pipe = parse_pipeline("range", TokenKind::RightDelim, 2);
  if (range->pipe == nullptr) return nullptr;
  ListEnd end;
  // Only the body counts as inside the loop. A {{break}} in the {{else}} part belongs to an
  // enclosing range, or is an error if there is none.
  ++loop_depth_;
  ListNode* body = parse_list(end);
  --loop_depth_;
  if (body == nullptr) return nullptr;
  range->body = body;
  if (end.kind == ListEnd::EndOfInput) return fail(end.token.pos, "unexpected EOF");
  if (end.kind == ListEnd::Else) {
    if (!expect_right_delim("else")) return nullptr;
    range->else_body = parse_body("range");
    if (range->else_body == nullptr) return nullptr;
  }
  // Dropped only after the {{else}} part, so the variables declared in the range's pipeline can be
  // used there too.
  scope_.pop_to(mark);
  leave_nesting();
  return range;
}

// The list after an {{else}}, or the body of a definition: it must end with
// {{end}}.
ListNode* Parser::parse_body(std::string_view context) {
  ListEnd end;
  ListNode* body = parse_list(end);
  if (body == nullptr) return nullptr;
  if (end.kind == ListEnd::EndOfInput) return fail(end.token.pos, "unexpected EOF");
  // A plain {{else}} is the last part of a construct, so a second one is an error, and so is one
  // in the body of a definition or block.
  if (end.kind == ListEnd::Else) {
    return fail(end.token.pos, "unexpected {{else}} in " + std::string(context));
  }
  return body;
}

const Node* Parser::parse_template_call(const Token& left_delim) {
  next();
  std::optional<std::string> name = parse_template_name("template clause");
  if (!name) return nullptr;
  // The unquoted name is a local string, so the node needs a copy that lives in the arena.
  auto* call = set_.nodes.make<TemplateNode>(left_delim.pos, set_.nodes.copy_text(*name));
  // Without a pipeline, as in {{template "x"}}, the node's pipe is left unset.
  if (peek().kind == TokenKind::RightDelim) {
    next();
  } else {
    call->pipe = parse_pipeline("template clause", TokenKind::RightDelim, 1);
    if (call->pipe == nullptr) return nullptr;
  }
  calls_.push_back(call);
  return call;
}

// {{block "name" pipeline}}body{{end}}: defines "name" as body and calls it
// in place with the pipeline's value.
const Node* Parser::parse_block(const Token& left_delim) {
  Token keyword = next();
  std::optional<std::string> name = parse_template_name("block clause");
  if (!name) return nullptr;
  auto* call = set_.nodes.make<TemplateNode>(left_delim.pos, set_.nodes.copy_text(*name));
  // Read before the new body is entered, so the pipeline sees the variables around the block while
  // the body does not.
  call->pipe = parse_pipeline("block clause", TokenKind::RightDelim, 1);
  if (call->pipe == nullptr || !enter_nesting(keyword.pos)) return nullptr;
  VariableScope::Body outer = scope_.enter_body();
  // The body is a template of its own, so a {{break}} in it cannot end a range around the block.
  // The old depth is put back for the text that follows.
  int outer_loop_depth = std::exchange(loop_depth_, 0);
  ListNode* body = parse_body("block");
  loop_depth_ = outer_loop_depth;
  scope_.leave_body(outer);
  // The node took its copy of the name earlier, so the name can be moved away here.
  if (body == nullptr || !add_definition(std::move(*name), body, keyword.pos)) return nullptr;
  leave_nesting();
  calls_.push_back(call);
  return call;
}

const Node* Parser::parse_loop_control(const Token& left_delim) {
  Token keyword = next();
  bool is_break = keyword.kind == TokenKind::Break;
  std::string_view context = is_break ? "{{break}}" : "{{continue}}";
  // Checked while parsing, so a {{break}} or {{continue}} that reaches the evaluator has a range
  // around it in the same body.
  if (loop_depth_ == 0) return fail(keyword.pos, std::string(context) + " outside {{range}}");
  if (!expect_right_delim(context)) return nullptr;
  if (is_break) return set_.nodes.make<BreakNode>(left_delim.pos);
  return set_.nodes.make<ContinueNode>(left_delim.pos);
}

std::optional<std::string> Parser::parse_template_name(std::string_view context) {
  Token token = next();
  // Raw strings are taken as they are and cannot fail; a quoted one may hold a bad escape, which
  // is reported at the string.
  if (token.kind == TokenKind::RawString) return read_raw(token.text);
  if (token.kind != TokenKind::String) {
    unexpected(token, context);
    return std::nullopt;
  }
  base::Result<std::string> name = read_quoted(token.text);
  if (!name) {
    fail(token.pos, name.error().text);
    return std::nullopt;
  }
  return std::move(name).value();
}

bool Parser::expect_right_delim(std::string_view context) {
  Token token = next();
  if (token.kind == TokenKind::RightDelim) return true;
  unexpected(token, context);
  return false;
}

// [declarations] command { "|" command } end_kind. Declared variables
// become visible after the pipeline, so `$x := $x` reads an outer $x.
PipeNode* Parser::parse_pipeline(std::string_view context, TokenKind end_kind,
                                 std::size_t max_decls) {
  auto* pipe = set_.nodes.make<PipeNode>(peek().pos);
  if (!parse_declarations(*pipe, context, max_decls)) return nullptr;
  if (!parse_commands(*pipe, context, end_kind) || !check_pipeline_stages(*pipe)) return nullptr;
  for (const VariableNode* variable : pipe->decl) scope_.declare(variable->id);
  return pipe;
}

// Has to read past the first variable to tell `$x := 1` from `$x | f`. If no declaration follows,
// the tokens go back and the commands are parsed from the start.
bool Parser::parse_declarations(PipeNode& pipe, std::string_view context, std::size_t max_decls) {
  Token first = next();
  if (first.kind != TokenKind::Variable) {
    backup(first);
    return true;
  }
  Token op = next();
  std::vector<Token> variables{first};
  // Stops at the limit with the comma still in `op`, so `$a, $b := 1` in a plain action is
  // reported below as too many.
  while (op.kind == TokenKind::Comma && variables.size() < max_decls) {
    Token variable = next();
    if (variable.kind != TokenKind::Variable) return unexpected(variable, context);
    variables.push_back(variable);
    op = next();
  }
  if (op.kind == TokenKind::Comma) {
    return fail(op.pos, "too many declarations in " + std::string(context));
  }
  if (op.kind != TokenKind::Declare && op.kind != TokenKind::Assign) {
    // A single variable may begin an ordinary command, but a list of them can only be a
    // declaration.
    if (variables.size() > 1) return unexpected(op, context);
    // Put back in reverse order, so that `first` is read again before `op`.
    backup(op);
    backup(first);
    return true;
  }
  pipe.is_assign = op.kind == TokenKind::Assign;
  std::vector<const VariableNode*> declared;
  // Gives each name its id but does not make it visible yet; parse_pipeline does that after the
  // commands.
  for (const Token& token : variables) {
    declared.push_back(
        set_.nodes.make<VariableNode>(token.pos, token.text, variable_id(token.text)));
  }
  pipe.decl = set_.nodes.copy(std::span<const VariableNode* const>(declared));
  return true;
}

// Reads commands until `end_kind`, which it consumes. `after_pipe_sign` tells whether a command is
// still owed, so both `a |` and `a | | b` are refused.
bool Parser::parse_commands(PipeNode& pipe, std::string_view context, TokenKind end_kind) {
  std::size_t mark = command_scratch_.mark();
  bool after_pipe_sign = false;
  for (;;) {
    Token token = peek();
    bool none_yet = command_scratch_.count_since(mark) == 0;
    if (token.kind == end_kind) {
      if (none_yet) return fail(token.pos, "missing value for " + std::string(context));
      if (after_pipe_sign) return fail(token.pos, "missing command after |");
      next();
      pipe.cmds = command_scratch_.take(set_.nodes, mark);
      return true;
    }
    // The right end was handled above, so a closing token met here is the wrong one: a delimiter
    // inside parentheses, or a parenthesis in an action that opened none.
    switch (token.kind) {
      case TokenKind::Error:
        // next recorded the lexer's error when peek read the token.
        return false;
      case TokenKind::RightDelim:
        return fail(token.pos, "unclosed left paren");
      case TokenKind::RightParen:
        return fail(token.pos, "unexpected right paren");
      case TokenKind::EndOfInput:
        return unexpected(token, context);
      case TokenKind::Pipe:
        if (none_yet) return fail(token.pos, "missing value for " + std::string(context));
        if (after_pipe_sign) return fail(token.pos, "missing command after |");
        next();
        after_pipe_sign = true;
        continue;
      default:
        break;
    }
    if (!none_yet && !after_pipe_sign) return unexpected(token, context);
    CommandNode* command = parse_command();
    if (command == nullptr) return false;
    command_scratch_.push(command);
    after_pipe_sign = false;
  }
}

// Only a command that can take the piped value as an argument may follow a
// pipe sign.
bool Parser::check_pipeline_stages(const PipeNode& pipe) {
  // Starts at the second command, since the first receives no value: `1 | 2` fails with stage 2. A
  // bare variable or a parenthesised pipeline passes here and fails in eval_command when rendered.
  for (std::size_t i = 1; i < pipe.cmds.size(); ++i) {
    switch (pipe.cmds[i]->args.front()->type) {
      case NodeType::Bool:
      case NodeType::Dot:
      case NodeType::Nil:
      case NodeType::Number:
      case NodeType::String:
        fail(pipe.cmds[i]->pos,
             "non executable command in pipeline stage " + std::to_string(i + 1));
        return false;
      default:
        break;
    }
  }
  return true;
}

CommandNode* Parser::parse_command() {
  auto* command = set_.nodes.make<CommandNode>(peek().pos);
  std::size_t mark = node_scratch_.mark();
  for (;;) {
    Token token = peek();
    // The test is skipped for the first operand, so a command without one fails in parse_term. A
    // finished command therefore has at least one argument, which eval_command and
    // check_pipeline_stages rely on.
    if (node_scratch_.count_since(mark) > 0) {
      // The ending token stays unread, because parse_commands decides whether it fits.
      if (is_pipeline_end(token.kind)) {
        command->args = node_scratch_.take(set_.nodes, mark);
        return command;
      }
      // Operands must stand apart: `"a" "b"` is two, `"a""b"` an error.
      if (!token.space_before) return unexpected(token, "operand");
    }
    const Node* operand = parse_operand();
    if (operand == nullptr) return nullptr;
    node_scratch_.push(operand);
  }
}

Node* Parser::parse_operand() {
  Token token = next();
  Node* term = parse_term(token);
  if (term == nullptr) return nullptr;
  Token after = peek();
  // White space decides: `$x.A` is a field of $x, `$x .A` is two operands.
  if (after.kind != TokenKind::Field || after.space_before) return term;
  return parse_chain(term);
}

Node* Parser::parse_term(const Token& token) {
  switch (token.kind) {
    case TokenKind::Identifier: {
      // Functions are resolved while parsing, so an unknown name fails the load and not a
      // rendering.
      std::optional<Builtin> fn = find_builtin(token.text);
      if (!fn) return fail(token.pos, "function \"" + std::string(token.text) + "\" not defined");
      return set_.nodes.make<IdentifierNode>(token.pos, token.text, *fn);
    }
    case TokenKind::Dot:
      return set_.nodes.make<DotNode>(token.pos);
    case TokenKind::Nil:
      return set_.nodes.make<NilNode>(token.pos);
    case TokenKind::Bool:
      return set_.nodes.make<BoolNode>(token.pos, token.text == "true");
    case TokenKind::Number:
    case TokenKind::CharConstant: {
      base::Result<NumberLiteral> number = token.kind == TokenKind::Number
                                               ? read_number(token.text)
                                               : read_char_constant(token.text);
      if (!number) return fail(token.pos, number.error().text);
      return set_.nodes.make<NumberNode>(token.pos, token.text, number.value());
    }
    case TokenKind::String: {
      base::Result<std::string> text = read_quoted(token.text);
      if (!text) return fail(token.pos, text.error().text);
      return set_.nodes.make<StringNode>(token.pos, token.text, std::move(text).value());
    }
    case TokenKind::RawString:
      return set_.nodes.make<StringNode>(token.pos, token.text, read_raw(token.text));
    case TokenKind::Variable: {
      int id = variable_id(token.text);
      // Checked for a variable that is read. One on the left of a declaration does not come
      // through here.
      if (!scope_.visible(id)) {
        return fail(token.pos, "undefined variable \"" + std::string(token.text) + "\"");
      }
      return set_.nodes.make<VariableNode>(token.pos, token.text, id);
    }
    case TokenKind::Field: {
      auto* field = set_.nodes.make<FieldNode>(token.pos);
      // The token's text begins with the dot, which is cut off: `.Name` gives the step Name.
      // Further names are added by parse_chain.
      FieldStep step{token.text.substr(1), {}};
      field->steps = set_.nodes.copy(std::span<const FieldStep>(&step, 1));
      return field;
    }
    case TokenKind::LeftParen: {
      if (!enter_nesting(token.pos)) return nullptr;
      PipeNode* pipe = parse_pipeline("parenthesized pipeline", TokenKind::RightParen, 1);
      if (pipe == nullptr) return nullptr;
      // parse_pipeline placed the node at the first token inside; errors should point at the
      // parenthesis.
      pipe->pos = token.pos;
      leave_nesting();
      return pipe;
    }
    case TokenKind::Error:
      return nullptr;
    default:
      return unexpected(token, "operand");
  }
}

// Field names written right after a term: .A.B.C, $x.A, (pipeline).A.
Node* Parser::parse_chain(Node* term) {
  NodeList<FieldStep>* steps = nullptr;
  Node* chained = term;
  switch (term->type) {
    case NodeType::Field:
      steps = &static_cast<FieldNode*>(term)->steps;
      break;
    case NodeType::Variable:
      steps = &static_cast<VariableNode*>(term)->steps;
      break;
    case NodeType::Identifier:
    case NodeType::Pipe: {
      auto* chain = set_.nodes.make<ChainNode>(term->pos, term);
      steps = &chain->steps;
      chained = chain;
      break;
    }
    // Constants, nil and dot have no fields to select, so `"a".B` is an error.
    default: {
      Token field = peek();
      return fail(field.pos, "unexpected " + std::string(field.text) + " after term \"" +
                                 node_text(*term) + "\"");
    }
  }
  std::size_t mark = step_scratch_.mark();
  // A list in the arena is not grown in place, so the old steps are copied to the scratch stack
  // first: `.A.B.C` starts as [A] and is replaced by [A, B, C]. Each copy starts with a new hint.
  for (const FieldStep& step : *steps) step_scratch_.push(FieldStep{step.name, {}});
  for (Token token = peek(); token.kind == TokenKind::Field && !token.space_before;
       token = peek()) {
    next();
    step_scratch_.push(FieldStep{token.text.substr(1), {}});
  }
  *steps = step_scratch_.take(set_.nodes, mark);
  return chained;
}

int Parser::variable_id(std::string_view name) {
  // emplace leaves a known name alone. The size is read before the insertion, so a new name gets
  // the number of names already there.
  auto [it, added] = variable_ids_.emplace(name, static_cast<int>(variable_ids_.size()));
  return it->second;
}

// A second non-empty definition of a name is an error; an empty one
// (white space only) neither conflicts nor replaces.
bool Parser::add_definition(std::string name, const ListNode* body, std::size_t pos, bool is_main) {
  auto it = definitions_.find(name);
  if (it == definitions_.end()) {
    auto definition = std::make_unique<Definition>(Definition{std::move(name), body, pos});
    Definition* raw = definition.get();
    set_.definitions.push_back(std::move(definition));
    // Both maps must be keyed by the name inside the Definition, not by the argument, which has
    // been moved from. The object stays at its address when the vector of owners grows, so the
    // keys remain valid.
    definitions_.emplace(raw->name, raw);
    set_.by_name.emplace(raw->name, raw);
    return true;
  }
  Definition& existing = *it->second;
  // Counts as success even if the existing body is empty too; the first one is kept.
  if (is_empty_body(*body)) return true;
  if (is_empty_body(*existing.body)) {
    // Changed in place, so the entries in definitions_ and set_.by_name need no update.
    existing.body = body;
    existing.pos = pos;
    return true;
  }
  // The main template is added last; its conflict is reported at the
  // {{define}} that clashes with it.
  std::size_t where = is_main ? existing.pos : pos;
  fail(where, "multiple definition of template \"" + name + "\"");
  return false;
}

}  // namespace

base::Status parse_template_set(detail::TemplateSet& set, const StackLimit& stack) {
  return Parser(set, stack).run();
}

base::Result<std::shared_ptr<const detail::TemplateSet>> build_template_set(std::string name,
                                                                            std::string text) {
  // Name and text go into the shared object before parsing starts, because the tokens, and the
  // nodes made from them, refer to the text stored there.
  auto set = std::make_shared<detail::TemplateSet>();
  set->name = std::move(name);
  set->text = std::move(text);
  // Written by the parsing thread and read only after run_on_large_stack has waited for it to end.
  base::Status parsed;
  base::Status ran = run_on_large_stack(
      kParseStackBytes, [&](const StackLimit& limit) { parsed = parse_template_set(*set, limit); });
  // Comes first: if no thread could be started, `parsed` still has its initial value and says
  // nothing about the template.
  if (!ran) return ran.error();
  if (!parsed) return parsed.error();
  // From here on the set is handed out as const, so that renderings can share it.
  return std::shared_ptr<const detail::TemplateSet>(std::move(set));
}

}  // namespace tmpl
