/*
 * Reads a template in one pass and turns it into calls on a backend, with no tree in between.
 * parse_template takes the tokens, and parse_action sends each action to the method that opens,
 * continues or closes a construct; pipelines inside actions go through parse_pipeline. The stack
 * opens_ holds the constructs still open, the main template at the bottom, so nested constructs do
 * not recurse. The methods return false to stop the reading, and parse_template then returns the
 * first error recorded. The same code serves the Compiler, the Writer and the Checker.
 */
#include "tmpl/detail/parser.h"

#include <algorithm>
#include <utility>

#include "tmpl/detail/checker.h"
#include "tmpl/detail/compiler.h"
#include "tmpl/detail/text_position.h"
#include "tmpl/detail/writer.h"

namespace tmpl::detail {

// The words error texts use for a context, as in "missing value for if". The switch has no
// default, so a compiler can warn when a new context is left out.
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
  // Only the first error is kept, so a caller further up may call fail again without hiding the
  // cause. The result is false in either case, which lets callers write `return fail(...)`.
  if (!error_) {
    failure_pos_ = pos;
    TextPosition where = locate(text_, pos);
    error_ = "template: " + std::string(name_) + ":" + std::to_string(where.line) + ": " +
             std::move(description);
  }
  return false;
}

// Shows at most 20 bytes of the token: one of 20 stands whole, one of 25 is cut to 20 and gets
// "...".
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

// One count for parentheses, branches, ranges and blocks together. Each success must be matched by
// a --nesting_ where the construct closes, in finish_pipeline or end_construct. A failure need not
// undo its step, as the reading stops there.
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
  // The main template stays at the bottom of opens_ until the end, so opens_.back() is valid in
  // all the methods below, and a size of 1 means the top level.
  Open& main = open_construct(Open::Kind::Main);
  main.name = name_;
  backend_.definition_begin();
  for (;;) {
    Token token = next();
    if (token.kind == TokenKind::Text) {
      // Inside a branch or range this clears only that construct's own flag. That is enough,
      // because mark_not_empty already cleared the body's flag when the construct was opened.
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
      // The result is not needed: a clash of names sets error_, which is tested after the loop.
      close_definition(opens_.back());
      break;
    }
    if (token.kind != TokenKind::LeftDelim) {
      fail(token.pos, "unexpected " + describe(token));
      break;
    }
    if (!parse_action(token)) break;
  }
  // The backend's finish runs only when the whole text was read without an error.
  if (error_) return base::Error{*error_};
  backend_.finish();
  return {};
}

template <class Backend>
bool Parser<Backend>::parse_action(const Token& left_delim) {
  if (take_scanned_action(left_delim)) return true;
  // Only peeked at, since in a plain action this token is the first operand and parse_pipeline
  // must still read it. It is a copy because the cases below call next() and go on using it.
  const Token keyword = peek();
  switch (keyword.kind) {
    case TokenKind::End:
      next();
      return parse_end(keyword);
    case TokenKind::Else:
      next();
      return parse_else(keyword);
    case TokenKind::Define:
      if (opens_.size() != 1) return fail(keyword.pos, "{{define}} allowed only at top level");
      next();
      return parse_define(keyword);
    default:
      break;
  }
  // {{end}}, {{else}} and {{define}} have returned by now, so a main template that holds nothing
  // but definitions and blanks still counts as empty.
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
  // `body` is the index of the nearest main template, definition or block: from an {{if}} at the
  // top level it leads to entry 0.
  opens_[opens_.back().body].only_space = false;
}

// Pushes an entry and sets its body index: its own for a body, else that of the construct around
// it. With main 0, a define 1, a range 2 and an if 3, the last two both have body 1. The reference
// returned may not outlive the next push.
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
  // Undoes what opening the construct did. `open` refers to the top entry, so each case reads it
  // before pop_back.
  Open& open = opens_.back();
  switch (open.kind) {
    case Open::Kind::Main:
      return fail(keyword.pos, "unexpected {{end}}");
    case Open::Kind::Define:
    case Open::Kind::Block:
      // A {{define}} gives back no nesting level because it took none; a block did so in
      // parse_block, and also set the loop depth aside.
      if (!close_definition(open)) return false;
      if (open.kind == Open::Kind::Block) {
        loop_depth_ = open.outer_loop_depth;
        --nesting_;
      }
      opens_.pop_back();
      return true;
    case Open::Kind::Branch:
      // One {{end}} closes the whole chain of arms, since {{else if}} and {{else with}} open no
      // entry of their own.
      backend_.branch_end();
      --nesting_;
      opens_.pop_back();
      return true;
    case Open::Kind::Range:
      // An {{else}} has already left the loop in parse_else; counting down again here would take
      // away the level of an outer range.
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
        // The arm goes on in the same entry, so a long chain adds no nesting. is_with follows the
        // latest arm, which is the one named if a second {{else}} turns up.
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
      // Set by a plain {{else}} only, so any number of {{else if}} arms may come before it but no
      // arm after it.
      open.in_else = true;
      backend_.branch_else();
      return true;
    }
    case Open::Kind::Range:
      if (open.in_else) return fail(keyword.pos, "unexpected {{else}} in range");
      if (!expect_right_delim("else")) return false;
      open.in_else = true;
      // The else part is not in the loop: a {{break}} there acts on a range further out, or is
      // refused when there is none.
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

// Leaves loop_depth_ alone, unlike parse_block: parse_action lets a definition through at the top
// level only, where the depth is 0. The backend gets the name before it is moved into the entry.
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
  // The order matters: begin_branch checks the nesting, pushes the entry and tells the backend
  // before anything of the pipeline reaches it.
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
  // Two variables may be declared here, as in `$i, $v := .L`; the other pipelines allow one.
  if (!begin_range(left_delim, keyword) ||
      !parse_pipeline(PipeContext::Range, TokenKind::RightDelim, 2)) {
    return false;
  }
  // Counted down again by {{else}} or, without one, by {{end}}.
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
  // Without a pipeline the closing delimiter has to be taken here; otherwise parse_pipeline takes
  // it as its end token. call_end is told which of the two it was.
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
  std::optional<std::string> name = parse_template_name("block clause");
  if (!name) return false;
  backend_.call_begin(left_delim, *name);
  // Unlike {{template}}, a block must have a pipeline: `{{block "b"}}` fails with "missing value
  // for block clause".
  if (!parse_pipeline(PipeContext::BlockClause, TokenKind::RightDelim, 1)) return false;
  if (!enter_nesting(keyword.pos)) return false;
  // The call is finished before the definition begins, so the backend never gets the body in the
  // middle of the call.
  backend_.call_end(true);
  backend_.define_begin(keyword, *name);
  Open& open = open_construct(Open::Kind::Block);
  open.keyword = keyword;
  open.name = std::move(*name);
  // The body is a template of its own, so a {{break}} in it cannot leave a range around the block
  // and is refused. end_construct puts the saved depth back.
  open.outer_loop_depth = std::exchange(loop_depth_, 0);
  return true;
}

template <class Backend>
bool Parser<Backend>::parse_loop_control(const Token& left_delim) {
  const Token keyword = next();
  const bool is_break = keyword.kind == TokenKind::Break;
  const std::string_view context = is_break ? "{{break}}" : "{{continue}}";
  // Not checked when checks_ is off, as the range around the action may then not have been read.
  if (loop_depth_ == 0 && checks_) {
    return fail(keyword.pos, std::string(context) + " outside {{range}}");
  }
  if (!expect_right_delim(context)) return false;
  backend_.loop_control(left_delim, is_break);
  return true;
}

// Gives the name as an owned string with its escapes resolved. nullopt means that an error has
// been recorded, so callers just return.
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
  // Told of an ignored definition as well, so each definition the backend saw begin also ends,
  // unless the reading fails.
  backend_.definition_end(open.name, is_main ? 0 : open.keyword.pos, choice);
  return true;
}

template <class Backend>
DefinitionChoice Parser<Backend>::choose_definition(const std::string& name, std::size_t pos,
                                                    bool empty, bool is_main, bool& failed) {
  // Adds the name only when it is new. With "a" defined as blank, then as `x`, the first is New
  // and the second Replaces it; a further blank one is Ignored, and a further real one is a clash.
  auto [it, added] = definitions_.try_emplace(name, Known{pos, empty});
  if (added) return DefinitionChoice::New;
  Known& existing = it->second;
  if (empty) return DefinitionChoice::Ignored;
  if (existing.empty) {
    existing = Known{pos, false};
    return DefinitionChoice::Replaces;
  }
  failed = true;
  // By the time the main template is entered, the definition of the same name has been read, so
  // existing.pos is where that one stands.
  fail(is_main ? existing.pos : pos, "multiple definition of template \"" + name + "\"");
  return DefinitionChoice::Ignored;
}

// ---- actions of a lone term ----

// The action opened by `left_delim`, when the scanner takes it and the token
// by token way would read it without failing (its variable is visible):
// read and compiled (true). False, with nothing read, for any other action.
template <class Backend>
bool Parser<Backend>::take_scanned_action(const Token& left_delim) {
  // The scanner reads the text from the lexer's position, so a token waiting to be read again
  // would be skipped. With checks_ off, the token by token way is used.
  if (action_reading_ != ActionReading::OneScan || pending_count_ != 0 || !checks_) return false;
  ScannedAction& action = scanned_;
  if (!scan_lone_term(text_, lexer_.position(), action)) return false;
  const Operand& term = action.term;
  // Tested before any state changes, so that the ordinary way can read the action again from its
  // start and report the undefined variable.
  if (term.type == Operand::Type::Variable && !backend_.variable_visible(term.token.text)) {
    return false;
  }
  // From here on the action is taken: the lexer moves past its end, and the body is marked as
  // parse_action would have done.
  lexer_.end_action(action.end, action.trimmed);
  mark_not_empty();
  // A backend that has print_chain gets the action as one call. The others get the very calls that
  // reading `{{.A}}` token by token makes, in the same order, so they need not know of the
  // scanner.
  if constexpr (requires { backend_.print_chain(left_delim, term); }) {
    backend_.print_chain(left_delim, term);
  } else {
    backend_.action_begin(left_delim);
    backend_.pipeline_begin(PipeContext::Command, Declarations{});
    backend_.command_begin(term.token.pos, false);
    backend_.operand(term);
    backend_.command_end();
    backend_.pipeline_end();
    backend_.action_end();
  }
  return true;
}

// Covers the members defined above; those in parse_pipeline.cpp are instantiated there, for the
// same three backends.
template class Parser<Compiler>;
template class Parser<Writer>;
template class Parser<Checker>;

}  // namespace tmpl::detail
