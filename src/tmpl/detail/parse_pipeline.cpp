// The parser's pipelines, their commands and operands, and the reading of
// one element again for an error text.
#include "tmpl/detail/checker.h"
#include "tmpl/detail/compiler.h"
#include "tmpl/detail/parser.h"
#include "tmpl/detail/writer.h"

namespace tmpl::detail {
namespace {

// The tokens that end a command which has an operand, whatever closing token its frame expects. A
// mismatched one thus ends the command first and is reported on the next turn of run_pipelines:
// `{{(1}}` ends the command `1` and then fails with "unclosed left paren".
bool is_pipeline_end(TokenKind kind) {
  return kind == TokenKind::Pipe || kind == TokenKind::RightDelim ||
         kind == TokenKind::RightParen || kind == TokenKind::EndOfInput || kind == TokenKind::Error;
}

// A command after a pipe sign must be able to take the piped value.
bool is_constant_term(Operand::Type type) {
  // Tested on the first operand of a command only. A parenthesised pipeline never comes here, as
  // read_operand returns before it has a type for one.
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

// ---- pipelines ----

// [declarations] command { "|" command } end_kind. Declared variables
// become visible after the pipeline, so `$x := $x` reads an outer $x.
template <class Backend>
bool Parser<Backend>::parse_pipeline(PipeContext context, TokenKind end_kind, std::size_t max_decls,
                                     Stop stop) {
  // Parentheses nest on this stack and not on the call stack. Clearing it drops the frames that a
  // pipeline which failed or was stopped early left behind.
  frames_.clear();
  frames_.push_back(PipeFrame{context, end_kind});
  if (!parse_declarations(context, max_decls)) return false;
  return run_pipelines(stop);
}

// Calls the backend's pipeline_begin once on each path that succeeds, before any command is read.
// Whether a leading variable is declared or is just the first operand shows only in the token
// after it, so both are taken and put back if need be.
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
  // With max_decls 2, `$i, $v := .L` takes $v at the comma and leaves with op at `:=`. With
  // max_decls 1 the loop never runs, and the comma left in op gives "too many declarations". The
  // bound also keeps the index into `variables` below max_decls.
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
    // A lone variable may be an operand, as in `$x | print`; after `$a, $b` nothing but a
    // declaration makes sense, so that is an error.
    if (decls.count > 1) return unexpected(op, name);
    // Put back last read first, so that the variable is read again before the token that followed
    // it.
    backup(op);
    backup(first);
    // An empty Declarations, since `decls` already holds the variable that turned out to be an
    // operand.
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
    // Only the outermost frame counts: when the operand is a parenthesised pipeline, this holds
    // once its closing parenthesis has popped the inner frame.
    if (stop == Stop::AfterOperand && frames_.size() == 1 && frames_[0].operands > 0) return true;
    // Taken anew on each turn: read_operand may push a frame and finish_pipeline pops one, so
    // neither this reference nor the peeked token may be used after those calls.
    PipeFrame& frame = frames_.back();
    const Token& token = peek();
    if (frame.in_command) {
      if (frame.operands > 0) {
        // The closing token is not consumed here. With in_command off, the next turn looks at it
        // again and decides whether it ends the pipeline, goes on with it or is an error.
        if (is_pipeline_end(token.kind)) {
          backend_.command_end();
          frame.in_command = false;
          ++frame.commands;
          frame.after_pipe_sign = false;
          if (stop == Stop::AfterCommand && frames_.size() == 1) return true;
          continue;
        }
        // Operands after the first must stand apart from the one before; field names written right
        // after a term were already taken by read_steps.
        if (!token.space_before) return unexpected(token, "operand");
      }
      if (!read_operand(frame)) return false;
      continue;
    }
    // `commands` counts finished commands, so `{{}}` is a missing value, while `{{1 | }}` has one
    // command and after_pipe_sign set, and fails with "missing command after |".
    const bool none_yet = frame.commands == 0;
    if (token.kind == frame.end_kind) {
      if (none_yet) return missing_value(token, frame.context);
      if (frame.after_pipe_sign) return fail(token.pos, "missing command after |");
      next();
      if (!finish_pipeline(frame)) return false;
      continue;
    }
    // The frame's own closing token was handled above, so a RightDelim here means an open
    // parenthesis, and a RightParen means that none is open.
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
    // The token stays unread and becomes the command's first operand on the next turn. The flag
    // tells the backend that a value is piped in: in `.A | print "x"` it is false for `.A` and
    // true for `print`.
    backend_.command_begin(token.pos, frame.commands > 0);
  }
  return true;
}

// The pipeline on top ended at its closing token. A parenthesised one then
// stands as an operand of the command below it, with any field names
// written right after the parenthesis.
template <class Backend>
bool Parser<Backend>::finish_pipeline(PipeFrame& frame) {
  // Reported only at the end of the pipeline, so an error found further on in it wins. In `1 | 2 |
  // 3` both later commands are constants, but the first one found is kept: stage 2.
  if (frame.bad_stage != 0 && checks_) {
    return fail(frame.bad_stage_pos,
                "non executable command in pipeline stage " + std::to_string(frame.bad_stage));
  }
  backend_.pipeline_end();
  // Copied out before pop_back, which ends the life of `frame`.
  const bool parenthesized = frame.context == PipeContext::Parenthesized;
  frames_.pop_back();
  if (!parenthesized) return true;
  // Gives back the level that read_operand took with enter_nesting at the opening parenthesis.
  --nesting_;
  std::string_view steps;
  std::size_t count = 0;
  if (!read_steps(steps, count)) return false;
  backend_.paren_end(steps, count);
  // A frame is sure to be there: read_operand pushes a parenthesised one only on top of the frame
  // whose command holds it.
  ++frames_.back().operands;
  return true;
}

// Takes one operand and hands it to the backend, or opens a frame for a parenthesised pipeline. In
// that case the operand is counted by finish_pipeline, not here.
template <class Backend>
bool Parser<Backend>::read_operand(PipeFrame& frame) {
  const Token token = next();
  if (token.kind == TokenKind::LeftParen) {
    if (!enter_nesting(token.pos)) return false;
    backend_.paren_begin(token, frame.operands == 0);
    frames_.push_back(PipeFrame{PipeContext::Parenthesized, TokenKind::RightParen});
    // `frame` may be dangling after the push, so nothing below may touch it on this path.
    // run_pipelines goes on with the new frame.
    return parse_declarations(PipeContext::Parenthesized, 1);
  }
  Operand operand;
  if (!read_term(token, operand)) return false;
  const Token& after = peek();
  if (after.kind == TokenKind::Field && !after.space_before) {
    // Only these three can carry field names; `nil.A` fails with `unexpected .A after term "nil"`.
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
    // A field's first name is itself a step, so the view is widened back to the term's start:
    // `.A.B.C` is the token `.A` plus `.B.C`, giving steps `.A.B.C` and a count of 1 + 2 = 3. This
    // works because both are views of text_. For `$x.A.B` the steps are just `.A.B`, count 2.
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
    // Stages count from 1, and `commands` holds those finished before this one: in `.A | 5` it is
    // 1 at the 5, giving stage 2. That leaves 0 free to mean that no bad stage was found.
    frame.bad_stage = frame.commands + 1;
    frame.bad_stage_pos = token.pos;
  }
  // Comes after the steps are attached, so the backend gets the operand whole. A text held in
  // literal_ is overwritten by a later one, so the backend must be done with the view or copy it.
  backend_.operand(operand);
  ++frame.operands;
  return true;
}

// Field names written right after a term, without blanks: .A.B.C
template <class Backend>
bool Parser<Backend>::read_steps(std::string_view& steps, std::size_t& count) {
  // Having no field names is no failure: the result is then true, with empty steps and a count of
  // 0.
  count = 0;
  Token token = peek();
  if (token.kind != TokenKind::Field || token.space_before) {
    steps = {};
    return true;
  }
  const std::size_t start = token.pos;
  std::size_t end = start;
  // A blank ends the run, so `.A .B` is two operands. As the names touch, one view of the template
  // covers them all.
  while (token.kind == TokenKind::Field && !token.space_before) {
    next();
    end = token.pos + token.text.size();
    ++count;
    token = peek();
  }
  steps = text_.substr(start, end - start);
  return true;
}

// Fills `operand` from a token already taken. With checks_ off, unknown functions, unseen
// variables and bad literals pass, and the operand keeps its default value for them.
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
    case TokenKind::CharConstant:
      return read_number_term(token, operand);
    case TokenKind::String:
    case TokenKind::RawString:
      return read_text_term(token, operand);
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

// A number or a character constant.
template <class Backend>
bool Parser<Backend>::read_number_term(const Token& token, Operand& operand) {
  operand.type = Operand::Type::Number;
  base::Result<NumberLiteral> number =
      token.kind == TokenKind::Number ? read_number(token.text) : read_char_constant(token.text);
  // When an element is read again, a bad literal is let through, leaving `number` as it was.
  if (!number) return checks_ ? fail(token.pos, number.error().text) : true;
  operand.number = number.value();
  return true;
}

// A quoted or raw text: its value is a view of the template's bytes when it
// reads as written, else the text made of it.
template <class Backend>
bool Parser<Backend>::read_text_term(const Token& token, Operand& operand) {
  operand.type = Operand::Type::String;
  // Drops one quote at each end: `"a b"` is 5 bytes and gives the 3 from offset 1. The token must
  // hold both quotes, or the length would wrap round.
  const std::string_view body = token.text.substr(1, token.text.size() - 2);
  if (token.kind == TokenKind::RawString) {
    if (body.find('\r') == std::string_view::npos) {
      operand.text = body;
      return true;
    }
    // literal_ holds one text at a time, which is why operand.text is good only until the next
    // operand.
    literal_ = read_raw(token.text);
    operand.text = literal_;
    return true;
  }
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

// ---- reading elements again ----

template <class Backend>
void Parser<Backend>::reread_operand(std::size_t pos) {
  // The field names after the term belong to it and are read too. The backend gets command_begin
  // and the operand, but neither command_end nor pipeline_end.
  reread_in_command(pos, Stop::AfterOperand);
}

// Goes one step further than reread_operand: the backend also gets command_end, though still no
// pipeline_end.
template <class Backend>
void Parser<Backend>::reread_command(std::size_t pos) {
  reread_in_command(pos, Stop::AfterCommand);
}

// Reads from `pos`, inside a command of an action, up to `stop`.
template <class Backend>
void Parser<Backend>::reread_in_command(std::size_t pos, Stop stop) {
  // Reading starts in mid-template, so the declarations and the {{range}} around `pos` are not
  // passed on the way, and checks that rest on them would fail wrongly.
  checks_ = false;
  lexer_ = Lexer(text_, pos, true);
  // The frame starts out inside a command, so run_pipelines goes straight to reading an operand,
  // with no declarations and no pipeline_begin.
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
  // Here `pos` is the action's opening delimiter, so the lexer starts outside an action, unlike in
  // reread_in_command.
  lexer_ = Lexer(text_, pos, false);
  const Token left_delim = next();
  const Token keyword = next();
  switch (keyword.kind) {
    case TokenKind::Template:
    case TokenKind::Block: {
      std::optional<std::string> name = parse_template_name("template clause");
      if (!name) return;
      backend_.call_begin(left_delim, *name);
      // `{{template "x"}}` passes no value, and parse_pipeline would call that a missing value.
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

// The members defined here, for both backends.
#define TMPL_PARSER_PIPELINES(Backend)                                                  \
  template bool Parser<Backend>::parse_pipeline(PipeContext, TokenKind, std::size_t,    \
                                                Parser<Backend>::Stop);                 \
  template bool Parser<Backend>::parse_declarations(PipeContext, std::size_t);          \
  template bool Parser<Backend>::run_pipelines(Parser<Backend>::Stop);                  \
  template bool Parser<Backend>::finish_pipeline(Parser<Backend>::PipeFrame&);          \
  template bool Parser<Backend>::read_operand(Parser<Backend>::PipeFrame&);             \
  template bool Parser<Backend>::read_steps(std::string_view&, std::size_t&);           \
  template bool Parser<Backend>::read_term(const Token&, Operand&);                     \
  template bool Parser<Backend>::read_number_term(const Token&, Operand&);              \
  template bool Parser<Backend>::read_text_term(const Token&, Operand&);                \
  template void Parser<Backend>::reread_operand(std::size_t);                           \
  template void Parser<Backend>::reread_command(std::size_t);                           \
  template void Parser<Backend>::reread_in_command(std::size_t, Parser<Backend>::Stop); \
  template void Parser<Backend>::reread_action(std::size_t);
// A new backend needs a line here and a `template class` line in parser.cpp, which covers only the
// members defined there. A new member defined in this file must join the macro, or its users fail
// to link.
TMPL_PARSER_PIPELINES(Compiler)
TMPL_PARSER_PIPELINES(Writer)
TMPL_PARSER_PIPELINES(Checker)
#undef TMPL_PARSER_PIPELINES

}  // namespace tmpl::detail
