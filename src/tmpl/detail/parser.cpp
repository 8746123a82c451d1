#include "tmpl/detail/parser.h"

#include <algorithm>
#include <utility>

#include "tmpl/detail/checker.h"
#include "tmpl/detail/compiler.h"
#include "tmpl/detail/text_position.h"
#include "tmpl/detail/writer.h"

namespace tmpl::detail {
namespace {

bool is_pipeline_end(TokenKind kind) {
  return kind == TokenKind::Pipe || kind == TokenKind::RightDelim ||
         kind == TokenKind::RightParen || kind == TokenKind::EndOfInput || kind == TokenKind::Error;
}

// A command after a pipe sign must be able to take the piped value.
bool is_constant_term(Operand::Type type) {
  switch (type) {
    case Operand::Type::Bool:
    case Operand::Type::Dot:
    case Operand::Type::Nil:
    case Operand::Type::Number:
    case Operand::Type::String:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string_view context_name(PipeContext context) {
  switch (context) {
    case PipeContext::Command:
      return "command";
    case PipeContext::If:
      return "if";
    case PipeContext::With:
      return "with";
    case PipeContext::Range:
      return "range";
    case PipeContext::TemplateClause:
      return "template clause";
    case PipeContext::BlockClause:
      return "block clause";
    case PipeContext::Parenthesized:
      return "parenthesized pipeline";
  }
  return "pipeline";
}

// ---- tokens and errors ----

template <class Backend>
bool Parser<Backend>::fail(std::size_t pos, std::string description) {
  if (!error_) {
    failure_pos_ = pos;
    TextPosition where = locate(text_, pos);
    error_ = "template: " + std::string(name_) + ":" + std::to_string(where.line) + ": " +
             std::move(description);
  }
  return false;
}

template <class Backend>
std::string Parser<Backend>::describe(const Token& token) {
  if (token.kind == TokenKind::EndOfInput) return "EOF";
  constexpr std::size_t kShown = 20;
  std::string shown(token.text.substr(0, kShown));
  if (token.text.size() > kShown) shown += "...";
  return "\"" + shown + "\"";
}

template <class Backend>
bool Parser<Backend>::unexpected(const Token& token, std::string_view context) {
  return fail(token.pos, "unexpected " + describe(token) + " in " + std::string(context));
}

template <class Backend>
bool Parser<Backend>::missing_value(const Token& token, PipeContext context) {
  return fail(token.pos, "missing value for " + std::string(context_name(context)));
}

template <class Backend>
bool Parser<Backend>::enter_nesting(std::size_t pos) {
  if (++nesting_ > kMaxNesting) {
    return fail(pos, "nesting too deep: more than " + std::to_string(kMaxNesting) + " levels");
  }
  return true;
}

// ---- statements ----

template <class Backend>
base::Status Parser<Backend>::parse_template() {
  Open& main = open_construct(Open::Kind::Main);
  main.name = name_;
  backend_.definition_begin();
  for (;;) {
    Token token = next();
    if (token.pos >= handover_pos_ && hand_over(token)) [[unlikely]]
      continue;
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) [[unlikely]] {
      fail(token.pos, "a second part no longer wanted");
      break;
    }
    if (token.kind == TokenKind::Text) {
      if (opens_.back().only_space) {
        opens_.back().only_space =
            std::all_of(token.text.begin(), token.text.end(), is_template_space);
      }
      backend_.text(token);
      continue;
    }
    if (token.kind == TokenKind::EndOfInput) {
      if (opens_.size() > 1) {
        fail(token.pos, "unexpected EOF");
        break;
      }
      if (!part_) close_definition(opens_.back());  // a part's main template goes on before it
      break;
    }
    if (token.kind != TokenKind::LeftDelim) {
      fail(token.pos, "unexpected " + describe(token));
      break;
    }
    if (!parse_action(token)) break;
  }
  if (error_) return base::Error{*error_};
  if (!part_) backend_.finish();
  return {};
}

template <class Backend>
base::Status Parser<Backend>::parse_part(std::size_t from, const std::atomic<bool>& stop) {
  part_ = true;
  stop_ = &stop;
  lexer_ = Lexer(text_, from, false);
  return parse_template();
}

// A token at or past where the second part may start. At the action where
// it starts, and at the top level, the part is taken in, and the main
// template goes on at the end of the text (true). Past it, or anywhere else,
// the part is dropped; before it, the parser waits for it; and the token is
// read as usual (false).
template <class Backend>
bool Parser<Backend>::hand_over(const Token& token) {
  Handover& handover = *handover_;
  const std::size_t cut = handover.cut();
  if (cut != kNoHandover && token.pos < cut) {  // not there yet
    handover_pos_ = cut;
    return false;
  }
  const bool at_part = token.kind == TokenKind::LeftDelim && token.pos == cut;
  forget_handover();
  if (!at_part || opens_.size() != 1 || nesting_ != 0 || loop_depth_ != 0 || pending_count_ != 0 ||
      !backend_.at_top_level()) {
    handover.drop_part();
    return false;
  }
  bool only_space = opens_.back().only_space;
  if (!handover.take_part(only_space)) return false;
  opens_.back().only_space = only_space;
  lexer_ = Lexer(text_, text_.size(), false);
  return true;
}

template <class Backend>
bool Parser<Backend>::parse_action(const Token& left_delim) {
  if (bool ok = false; take_scanned_action(left_delim, ok)) return ok;
  const Token keyword = peek();
  switch (keyword.kind) {
    case TokenKind::End:
      next();
      return parse_end(keyword);
    case TokenKind::Else:
      next();
      return parse_else(keyword);
    case TokenKind::Define:
      if (part_) return fail(keyword.pos, "a definition in a second part");
      if (opens_.size() != 1) return fail(keyword.pos, "{{define}} allowed only at top level");
      next();
      return parse_define(keyword);
    default:
      break;
  }
  mark_not_empty();
  switch (keyword.kind) {
    case TokenKind::If:
    case TokenKind::With:
      return parse_branch(left_delim);
    case TokenKind::Range:
      return parse_range(left_delim);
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
  backend_.action_begin(left_delim);
  if (!parse_pipeline(PipeContext::Command, TokenKind::RightDelim, 1)) return false;
  backend_.action_end();
  return true;
}

// Anything but white-space text makes the body being read a real one.
template <class Backend>
void Parser<Backend>::mark_not_empty() {
  opens_[opens_.back().body].only_space = false;
}

template <class Backend>
typename Parser<Backend>::Open& Parser<Backend>::open_construct(typename Open::Kind kind) {
  const bool is_body =
      kind == Open::Kind::Main || kind == Open::Kind::Define || kind == Open::Kind::Block;
  const std::size_t body = is_body ? opens_.size() : opens_.back().body;
  Open& open = opens_.emplace_back();
  open.kind = kind;
  open.body = body;
  return open;
}

template <class Backend>
bool Parser<Backend>::parse_end(const Token& keyword) {
  return expect_right_delim("end") && end_construct(keyword);
}

// {{end}} has been read: the construct it closes ends.
template <class Backend>
bool Parser<Backend>::end_construct(const Token& keyword) {
  Open& open = opens_.back();
  switch (open.kind) {
    case Open::Kind::Main:
      return fail(keyword.pos, "unexpected {{end}}");
    case Open::Kind::Define:
    case Open::Kind::Block:
      if (!close_definition(open)) return false;
      if (open.kind == Open::Kind::Block) {
        loop_depth_ = open.outer_loop_depth;
        --nesting_;
      }
      opens_.pop_back();
      return true;
    case Open::Kind::Branch:
      backend_.branch_end();
      --nesting_;
      opens_.pop_back();
      return true;
    case Open::Kind::Range:
      if (!open.in_else) --loop_depth_;
      backend_.range_end();
      --nesting_;
      opens_.pop_back();
      return true;
  }
  return false;
}

template <class Backend>
bool Parser<Backend>::parse_else(const Token& keyword) {
  Open& open = opens_.back();
  switch (open.kind) {
    case Open::Kind::Main:
      return fail(keyword.pos, "unexpected {{else}}");
    case Open::Kind::Define:
      return fail(keyword.pos, "unexpected {{else}} in define");
    case Open::Kind::Block:
      return fail(keyword.pos, "unexpected {{else}} in block");
    case Open::Kind::Branch: {
      if (open.in_else) {
        return fail(keyword.pos,
                    std::string("unexpected {{else}} in ") + (open.is_with ? "with" : "if"));
      }
      const Token after_else = next();
      if (after_else.kind == TokenKind::If || after_else.kind == TokenKind::With) {
        open.is_with = after_else.kind == TokenKind::With;
        backend_.arm_begin(after_else, open.is_with);
        if (!parse_pipeline(open.is_with ? PipeContext::With : PipeContext::If,
                            TokenKind::RightDelim, 1)) {
          return false;
        }
        backend_.arm_body(open.is_with);
        return true;
      }
      if (after_else.kind != TokenKind::RightDelim) return unexpected(after_else, "else");
      open.in_else = true;
      backend_.branch_else();
      return true;
    }
    case Open::Kind::Range:
      if (open.in_else) return fail(keyword.pos, "unexpected {{else}} in range");
      if (!expect_right_delim("else")) return false;
      open.in_else = true;
      --loop_depth_;
      backend_.range_else();
      return true;
  }
  return false;
}

template <class Backend>
bool Parser<Backend>::parse_define(const Token& keyword) {
  std::optional<std::string> name = parse_template_name("define clause");
  if (!name || !expect_right_delim("define clause")) return false;
  begin_define(keyword, std::move(*name));
  return true;
}

template <class Backend>
void Parser<Backend>::begin_define(const Token& keyword, std::string name) {
  backend_.define_begin(keyword, name);
  Open& open = open_construct(Open::Kind::Define);
  open.keyword = keyword;
  open.name = std::move(name);
}

// {{if}} or {{with}}; its {{else if}} / {{else with}} arms and {{else}} come
// through parse_else.
template <class Backend>
bool Parser<Backend>::parse_branch(const Token& left_delim) {
  const Token keyword = next();
  const bool is_with = keyword.kind == TokenKind::With;
  if (!begin_branch(left_delim, keyword) ||
      !parse_pipeline(is_with ? PipeContext::With : PipeContext::If, TokenKind::RightDelim, 1)) {
    return false;
  }
  backend_.arm_body(is_with);
  return true;
}

// The keyword of an {{if}} or {{with}} has been read; its pipeline follows.
template <class Backend>
bool Parser<Backend>::begin_branch(const Token& left_delim, const Token& keyword) {
  if (!enter_nesting(keyword.pos)) return false;
  const bool is_with = keyword.kind == TokenKind::With;
  Open& open = open_construct(Open::Kind::Branch);
  open.keyword = keyword;
  open.is_with = is_with;
  backend_.branch_begin(left_delim, keyword, is_with);
  return true;
}

template <class Backend>
bool Parser<Backend>::parse_range(const Token& left_delim) {
  const Token keyword = next();
  if (!begin_range(left_delim, keyword) ||
      !parse_pipeline(PipeContext::Range, TokenKind::RightDelim, 2)) {
    return false;
  }
  ++loop_depth_;
  backend_.range_body();
  return true;
}

// The keyword of a {{range}} has been read; its pipeline follows.
template <class Backend>
bool Parser<Backend>::begin_range(const Token& left_delim, const Token& keyword) {
  if (!enter_nesting(keyword.pos)) return false;
  Open& open = open_construct(Open::Kind::Range);
  open.keyword = keyword;
  backend_.range_begin(left_delim, keyword);
  return true;
}

template <class Backend>
bool Parser<Backend>::parse_template_call(const Token& left_delim) {
  next();
  std::optional<std::string> name = parse_template_name("template clause");
  if (!name) return false;
  backend_.call_begin(left_delim, *name);
  if (peek().kind == TokenKind::RightDelim) {
    next();
    backend_.call_end(false);
    return true;
  }
  if (!parse_pipeline(PipeContext::TemplateClause, TokenKind::RightDelim, 1)) return false;
  backend_.call_end(true);
  return true;
}

// {{block "name" pipeline}}body{{end}}: defines "name" as body and calls it
// in place with the pipeline's value.
template <class Backend>
bool Parser<Backend>::parse_block(const Token& left_delim) {
  const Token keyword = next();
  if (part_) return fail(keyword.pos, "a definition in a second part");
  std::optional<std::string> name = parse_template_name("block clause");
  if (!name) return false;
  backend_.call_begin(left_delim, *name);
  if (!parse_pipeline(PipeContext::BlockClause, TokenKind::RightDelim, 1)) return false;
  if (!enter_nesting(keyword.pos)) return false;
  backend_.call_end(true);
  backend_.define_begin(keyword, *name);
  Open& open = open_construct(Open::Kind::Block);
  open.keyword = keyword;
  open.name = std::move(*name);
  open.outer_loop_depth = std::exchange(loop_depth_, 0);
  return true;
}

template <class Backend>
bool Parser<Backend>::parse_loop_control(const Token& left_delim) {
  const Token keyword = next();
  const bool is_break = keyword.kind == TokenKind::Break;
  const std::string_view context = is_break ? "{{break}}" : "{{continue}}";
  if (loop_depth_ == 0 && checks_) {
    return fail(keyword.pos, std::string(context) + " outside {{range}}");
  }
  if (!expect_right_delim(context)) return false;
  backend_.loop_control(left_delim, is_break);
  return true;
}

template <class Backend>
std::optional<std::string> Parser<Backend>::parse_template_name(std::string_view context) {
  const Token token = next();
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

template <class Backend>
bool Parser<Backend>::expect_right_delim(std::string_view context) {
  const Token token = next();
  if (token.kind == TokenKind::RightDelim) return true;
  return unexpected(token, context);
}

// The main template, a definition or a block body is complete: it is kept,
// replaces an empty one of the same name, or is ignored (empty itself). The
// main template comes last; its clash is reported at the definition.
template <class Backend>
bool Parser<Backend>::close_definition(Open& open) {
  const bool is_main = open.kind == Open::Kind::Main;
  bool failed = false;
  const DefinitionChoice choice = choose_definition(open.name, is_main ? 0 : open.keyword.pos,
                                                    open.only_space, is_main, failed);
  if (failed) return false;
  backend_.definition_end(open.name, is_main ? 0 : open.keyword.pos, choice);
  return true;
}

template <class Backend>
DefinitionChoice Parser<Backend>::choose_definition(const std::string& name, std::size_t pos,
                                                    bool empty, bool is_main, bool& failed) {
  auto [it, added] = definitions_.try_emplace(name, Known{pos, empty});
  if (added) return DefinitionChoice::New;
  Known& existing = it->second;
  if (empty) return DefinitionChoice::Ignored;
  if (existing.empty) {
    existing = Known{pos, false};
    return DefinitionChoice::Replaces;
  }
  failed = true;
  fail(is_main ? existing.pos : pos, "multiple definition of template \"" + name + "\"");
  return DefinitionChoice::Ignored;
}

// ---- actions read in one scan ----

// The action opened by `left_delim`, when the scanner takes it and the token
// by token way would read it without failing: read and done (`ok` says
// whether it succeeded, as a failure of what it does, not of reading it, is
// still possible). False, with nothing read or done, for any other action.
template <class Backend>
bool Parser<Backend>::take_scanned_action(const Token& left_delim, bool& ok) {
  if (action_reading_ != ActionReading::OneScan || pending_count_ != 0 || !checks_) return false;
  ScannedAction& action = scanned_;
  if (!scan_action(text_, lexer_.position(), action)) return false;
  if (action.has_pipeline && !scanned_operands(action)) return false;
  const Open& open = opens_.back();
  switch (action.form) {
    case ScannedAction::Form::Else:
      if (open.kind == Open::Kind::Range && !open.in_else) break;
      [[fallthrough]];
    case ScannedAction::Form::ElseIf:
    case ScannedAction::Form::ElseWith:
      if (open.kind != Open::Kind::Branch || open.in_else) return false;
      break;
    case ScannedAction::Form::Define:
      if (opens_.size() != 1 || part_) return false;
      break;
    case ScannedAction::Form::Break:
    case ScannedAction::Form::Continue:
      if (loop_depth_ == 0) return false;
      break;
    default:
      break;
  }
  lexer_.end_action(action.end, action.trimmed);
  ok = run_scanned_action(left_delim, action);
  return true;
}

// Whether the token by token way would read every operand of the pipeline
// without a failure: its variable is visible, its function a built-in, its
// number valid, and no command after a pipe sign starts with a constant.
// Works out the functions and numbers of the operands.
template <class Backend>
bool Parser<Backend>::scanned_operands(ScannedAction& action) {
  if (action.checked_operands == 0 && action.command_count == 1) return true;
  std::size_t operand = 0;
  for (std::size_t command = 0; command < action.command_count; ++command) {
    for (const std::size_t first = operand; operand < action.command_ends[command]; ++operand) {
      Operand& read = action.operands[operand];
      switch (read.type) {
        case Operand::Type::Variable:
          if (!backend_.variable_visible(read.token.text)) return false;
          break;
        case Operand::Type::Identifier: {
          const std::optional<Builtin> fn = find_builtin(read.token.text);
          if (!fn) return false;
          read.fn = *fn;
          break;
        }
        case Operand::Type::Number: {
          base::Result<NumberLiteral> number = read_number(read.token.text);
          if (!number) return false;
          read.number = number.value();
          break;
        }
        default:
          break;
      }
      if (command > 0 && operand == first && is_constant_term(read.type)) return false;
    }
  }
  return true;
}

// What the token by token way does for the action, in the same order.
template <class Backend>
bool Parser<Backend>::run_scanned_action(const Token& left_delim, const ScannedAction& action) {
  const Token& keyword = action.keyword;
  switch (action.form) {
    case ScannedAction::Form::Pipeline: {
      mark_not_empty();
      const Operand& first = action.operands[0];
      const bool lone_term = action.operand_count == 1 && action.declared_count == 0;
      if (lone_term && (first.type == Operand::Type::Dot || first.type == Operand::Type::Field ||
                        first.type == Operand::Type::Variable)) {
        backend_.print_chain(left_delim, first);
        return true;
      }
      backend_.action_begin(left_delim);
      run_scanned_pipeline(action, PipeContext::Command);
      backend_.action_end();
      return true;
    }
    case ScannedAction::Form::If:
    case ScannedAction::Form::With: {
      mark_not_empty();
      const bool is_with = action.form == ScannedAction::Form::With;
      if (!begin_branch(left_delim, keyword)) return false;
      run_scanned_pipeline(action, is_with ? PipeContext::With : PipeContext::If);
      backend_.arm_body(is_with);
      return true;
    }
    case ScannedAction::Form::Range:
      mark_not_empty();
      if (!begin_range(left_delim, keyword)) return false;
      run_scanned_pipeline(action, PipeContext::Range);
      ++loop_depth_;
      backend_.range_body();
      return true;
    case ScannedAction::Form::ElseIf:
    case ScannedAction::Form::ElseWith: {
      const bool is_with = action.form == ScannedAction::Form::ElseWith;
      opens_.back().is_with = is_with;
      backend_.arm_begin(keyword, is_with);
      run_scanned_pipeline(action, is_with ? PipeContext::With : PipeContext::If);
      backend_.arm_body(is_with);
      return true;
    }
    case ScannedAction::Form::Else:
      opens_.back().in_else = true;
      if (opens_.back().kind == Open::Kind::Range) {
        --loop_depth_;
        backend_.range_else();
      } else {
        backend_.branch_else();
      }
      return true;
    case ScannedAction::Form::End:
      return end_construct(keyword);
    case ScannedAction::Form::Template: {
      mark_not_empty();
      const std::string name(action.name.text.substr(1, action.name.text.size() - 2));
      backend_.call_begin(left_delim, name);
      if (action.has_pipeline) run_scanned_pipeline(action, PipeContext::TemplateClause);
      backend_.call_end(action.has_pipeline);
      return true;
    }
    case ScannedAction::Form::Define:
      begin_define(keyword, std::string(action.name.text.substr(1, action.name.text.size() - 2)));
      return true;
    case ScannedAction::Form::Break:
    case ScannedAction::Form::Continue:
      mark_not_empty();
      backend_.loop_control(left_delim, action.form == ScannedAction::Form::Break);
      return true;
  }
  return false;
}

template <class Backend>
void Parser<Backend>::run_scanned_pipeline(const ScannedAction& action, PipeContext context) {
  Declarations decls;
  for (std::size_t i = 0; i < action.declared_count; ++i) decls.variables[i] = action.declared[i];
  decls.count = action.declared_count;
  decls.is_assign = action.is_assign;
  backend_.pipeline_begin(context, decls);
  std::size_t operand = 0;
  for (std::size_t command = 0; command < action.command_count; ++command) {
    backend_.command_begin(action.operands[operand].token.pos, command > 0);
    for (; operand < action.command_ends[command]; ++operand) {
      backend_.operand(action.operands[operand]);
    }
    backend_.command_end();
  }
  backend_.pipeline_end();
}

// ---- pipelines ----

// [declarations] command { "|" command } end_kind. Declared variables
// become visible after the pipeline, so `$x := $x` reads an outer $x.
template <class Backend>
bool Parser<Backend>::parse_pipeline(PipeContext context, TokenKind end_kind, std::size_t max_decls,
                                     Stop stop) {
  frames_.clear();
  frames_.push_back(PipeFrame{context, end_kind});
  if (!parse_declarations(context, max_decls)) return false;
  return run_pipelines(stop);
}

template <class Backend>
bool Parser<Backend>::parse_declarations(PipeContext context, std::size_t max_decls) {
  Declarations decls;
  if (peek().kind != TokenKind::Variable) {
    backend_.pipeline_begin(context, decls);
    return true;
  }
  const Token first = next();
  Token op = next();
  decls.variables[0] = first;
  decls.count = 1;
  const std::string_view name = context_name(context);
  while (op.kind == TokenKind::Comma && decls.count < max_decls) {
    const Token variable = next();
    if (variable.kind != TokenKind::Variable) return unexpected(variable, name);
    decls.variables[decls.count++] = variable;
    op = next();
  }
  if (op.kind == TokenKind::Comma) {
    return fail(op.pos, "too many declarations in " + std::string(name));
  }
  if (op.kind != TokenKind::Declare && op.kind != TokenKind::Assign) {
    if (decls.count > 1) return unexpected(op, name);
    backup(op);
    backup(first);
    backend_.pipeline_begin(context, Declarations{});
    return true;
  }
  decls.is_assign = op.kind == TokenKind::Assign;
  backend_.pipeline_begin(context, decls);
  return true;
}

// Reads commands and operands until the outermost pipeline ends (or, when
// reading an element again, until `stop`). A parenthesised pipeline pushes a
// frame; its end pops it and completes an operand of the command below.
template <class Backend>
bool Parser<Backend>::run_pipelines(Stop stop) {
  while (!frames_.empty()) {
    if (stop == Stop::AfterOperand && frames_.size() == 1 && frames_[0].operands > 0) return true;
    PipeFrame& frame = frames_.back();
    const Token& token = peek();
    if (frame.in_command) {
      if (frame.operands > 0) {
        if (is_pipeline_end(token.kind)) {
          backend_.command_end();
          frame.in_command = false;
          ++frame.commands;
          frame.after_pipe_sign = false;
          if (stop == Stop::AfterCommand && frames_.size() == 1) return true;
          continue;
        }
        if (!token.space_before) return unexpected(token, "operand");
      }
      if (!read_operand(frame)) return false;
      continue;
    }
    const bool none_yet = frame.commands == 0;
    if (token.kind == frame.end_kind) {
      if (none_yet) return missing_value(token, frame.context);
      if (frame.after_pipe_sign) return fail(token.pos, "missing command after |");
      next();
      if (!finish_pipeline(frame)) return false;
      continue;
    }
    switch (token.kind) {
      case TokenKind::Error:
        return false;
      case TokenKind::RightDelim:
        return fail(token.pos, "unclosed left paren");
      case TokenKind::RightParen:
        return fail(token.pos, "unexpected right paren");
      case TokenKind::EndOfInput:
        return unexpected(token, context_name(frame.context));
      case TokenKind::Pipe:
        if (none_yet) return missing_value(token, frame.context);
        if (frame.after_pipe_sign) return fail(token.pos, "missing command after |");
        next();
        frame.after_pipe_sign = true;
        continue;
      default:
        break;
    }
    if (!none_yet && !frame.after_pipe_sign) return unexpected(token, context_name(frame.context));
    frame.in_command = true;
    frame.operands = 0;
    backend_.command_begin(token.pos, frame.commands > 0);
  }
  return true;
}

// The pipeline on top ended at its closing token. A parenthesised one then
// stands as an operand of the command below it, with any field names
// written right after the parenthesis.
template <class Backend>
bool Parser<Backend>::finish_pipeline(PipeFrame& frame) {
  if (frame.bad_stage != 0 && checks_) {
    return fail(frame.bad_stage_pos,
                "non executable command in pipeline stage " + std::to_string(frame.bad_stage));
  }
  backend_.pipeline_end();
  const bool parenthesized = frame.context == PipeContext::Parenthesized;
  frames_.pop_back();
  if (!parenthesized) return true;
  --nesting_;
  std::string_view steps;
  std::size_t count = 0;
  if (!read_steps(steps, count)) return false;
  backend_.paren_end(steps, count);
  ++frames_.back().operands;
  return true;
}

template <class Backend>
bool Parser<Backend>::read_operand(PipeFrame& frame) {
  const Token token = next();
  if (token.kind == TokenKind::LeftParen) {
    if (!enter_nesting(token.pos)) return false;
    backend_.paren_begin(token, frame.operands == 0);
    frames_.push_back(PipeFrame{PipeContext::Parenthesized, TokenKind::RightParen});
    return parse_declarations(PipeContext::Parenthesized, 1);
  }
  Operand operand;
  if (!read_term(token, operand)) return false;
  const Token& after = peek();
  if (after.kind == TokenKind::Field && !after.space_before) {
    switch (operand.type) {
      case Operand::Type::Field:
      case Operand::Type::Variable:
      case Operand::Type::Identifier:
        break;
      default:
        return fail(after.pos, "unexpected " + std::string(after.text) + " after term \"" +
                                   std::string(token.text) + "\"");
    }
    std::string_view more;
    std::size_t count = 0;
    if (!read_steps(more, count)) return false;
    if (operand.type == Operand::Type::Field) {
      operand.steps = text_.substr(token.pos, static_cast<std::size_t>(more.data() + more.size() -
                                                                       (text_.data() + token.pos)));
      operand.step_count += count;
    } else {
      operand.steps = more;
      operand.step_count = count;
    }
  }
  if (frame.operands == 0 && frame.commands > 0 && frame.bad_stage == 0 &&
      is_constant_term(operand.type)) {
    frame.bad_stage = frame.commands + 1;
    frame.bad_stage_pos = token.pos;
  }
  backend_.operand(operand);
  ++frame.operands;
  return true;
}

// Field names written right after a term, without blanks: .A.B.C
template <class Backend>
bool Parser<Backend>::read_steps(std::string_view& steps, std::size_t& count) {
  count = 0;
  Token token = peek();
  if (token.kind != TokenKind::Field || token.space_before) {
    steps = {};
    return true;
  }
  const std::size_t start = token.pos;
  std::size_t end = start;
  while (token.kind == TokenKind::Field && !token.space_before) {
    next();
    end = token.pos + token.text.size();
    ++count;
    token = peek();
  }
  steps = text_.substr(start, end - start);
  return true;
}

template <class Backend>
bool Parser<Backend>::read_term(const Token& token, Operand& operand) {
  operand.token = token;
  switch (token.kind) {
    case TokenKind::Identifier: {
      operand.type = Operand::Type::Identifier;
      std::optional<Builtin> fn = find_builtin(token.text);
      if (!fn) {
        if (!checks_) return true;
        return fail(token.pos, "function \"" + std::string(token.text) + "\" not defined");
      }
      operand.fn = *fn;
      return true;
    }
    case TokenKind::Dot:
      operand.type = Operand::Type::Dot;
      return true;
    case TokenKind::Nil:
      operand.type = Operand::Type::Nil;
      return true;
    case TokenKind::Bool:
      operand.type = Operand::Type::Bool;
      operand.bool_value = token.text == "true";
      return true;
    case TokenKind::Number:
    case TokenKind::CharConstant: {
      operand.type = Operand::Type::Number;
      base::Result<NumberLiteral> number = token.kind == TokenKind::Number
                                               ? read_number(token.text)
                                               : read_char_constant(token.text);
      if (!number) return checks_ ? fail(token.pos, number.error().text) : true;
      operand.number = number.value();
      return true;
    }
    case TokenKind::String: {
      operand.type = Operand::Type::String;
      const std::string_view body = token.text.substr(1, token.text.size() - 2);
      if (body.find('\\') == std::string_view::npos) {
        operand.text = body;
        return true;
      }
      base::Result<std::string> text = read_quoted(token.text);
      if (!text) return checks_ ? fail(token.pos, text.error().text) : true;
      literal_ = std::move(text).value();
      operand.text = literal_;
      return true;
    }
    case TokenKind::RawString: {
      operand.type = Operand::Type::String;
      const std::string_view body = token.text.substr(1, token.text.size() - 2);
      if (body.find('\r') == std::string_view::npos) {
        operand.text = body;
        return true;
      }
      literal_ = read_raw(token.text);
      operand.text = literal_;
      return true;
    }
    case TokenKind::Variable:
      operand.type = Operand::Type::Variable;
      if (checks_ && !backend_.variable_visible(token.text)) {
        return fail(token.pos, "undefined variable \"" + std::string(token.text) + "\"");
      }
      return true;
    case TokenKind::Field:
      operand.type = Operand::Type::Field;
      operand.steps = token.text;
      operand.step_count = 1;
      return true;
    case TokenKind::Error:
      return false;
    default:
      return unexpected(token, "operand");
  }
}

// ---- reading elements again ----

template <class Backend>
void Parser<Backend>::reread_operand(std::size_t pos) {
  reread_in_command(pos, Stop::AfterOperand);
}

template <class Backend>
void Parser<Backend>::reread_command(std::size_t pos) {
  reread_in_command(pos, Stop::AfterCommand);
}

// Reads from `pos`, inside a command of an action, up to `stop`.
template <class Backend>
void Parser<Backend>::reread_in_command(std::size_t pos, Stop stop) {
  checks_ = false;
  lexer_ = Lexer(text_, pos, true);
  frames_.assign(1, PipeFrame{PipeContext::Command, TokenKind::RightDelim});
  frames_.back().in_command = true;
  backend_.command_begin(pos, false);
  run_pipelines(stop);
}

// An action up to the end of its keyword's pipeline: {{template "x" .}},
// {{block "x" .}}, {{if .X}}, {{range .L}}, {{break}}.
template <class Backend>
void Parser<Backend>::reread_action(std::size_t pos) {
  checks_ = false;
  lexer_ = Lexer(text_, pos, false);
  const Token left_delim = next();
  const Token keyword = next();
  switch (keyword.kind) {
    case TokenKind::Template:
    case TokenKind::Block: {
      std::optional<std::string> name = parse_template_name("template clause");
      if (!name) return;
      backend_.call_begin(left_delim, *name);
      const bool has_pipe = peek().kind != TokenKind::RightDelim;
      if (has_pipe) parse_pipeline(PipeContext::TemplateClause, TokenKind::RightDelim, 1);
      backend_.call_end(has_pipe);
      return;
    }
    case TokenKind::If:
    case TokenKind::With:
      backend_.branch_begin(left_delim, keyword, keyword.kind == TokenKind::With);
      parse_pipeline(PipeContext::If, TokenKind::RightDelim, 1);
      backend_.arm_body(keyword.kind == TokenKind::With);
      return;
    case TokenKind::Range:
      backend_.range_begin(left_delim, keyword);
      parse_pipeline(PipeContext::Range, TokenKind::RightDelim, 2);
      backend_.range_body();
      return;
    case TokenKind::Break:
    case TokenKind::Continue:
      backend_.loop_control(left_delim, keyword.kind == TokenKind::Break);
      return;
    default:
      return;
  }
}

template class Parser<Compiler>;
template class Parser<Writer>;
template class Parser<Checker>;

}  // namespace tmpl::detail
