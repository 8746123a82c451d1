/*
 * Turns a template's text into a flat list of steps for each body, with tables of spans, operands,
 * declarations and calls that the steps refer to by index. The parser calls the methods in source
 * order, while stacks keep the bodies, constructs, pipelines and commands now open. Action spans
 * are found by lexing the text again from the last span's end, so they must be recorded in source
 * order. Facts known only later, such as a command's operand count, are written back into an
 * earlier step. After a failed parse, close_open() adds the ends still owed.
 */
#include "tmpl/detail/checker.h"

#include <algorithm>
#include <utility>

#include "tmpl/detail/compiler.h"
#include "tmpl/detail/lexer.h"

namespace tmpl::detail {

Checker::Checker(CheckedTemplate& out) : out_(out), scopes_(out.scopes) {}

// ---- where actions stand ----

std::uint32_t Checker::span_at(std::size_t left) {
  const std::string_view text = out_.text;
  Lexer lexer(text, left, false);
  Token token = lexer.next();  // the opening delimiter
  // Without a closing delimiter before an error or the end of input, the span runs to the end of
  // the text. With a closing delimiter of two bytes at 17, it ends at 19.
  std::size_t end = text.size();
  while (token.kind != TokenKind::EndOfInput && token.kind != TokenKind::Error) {
    token = lexer.next();
    if (token.kind == TokenKind::RightDelim) {
      end = token.pos + token.text.size();
      break;
    }
  }
  out_.spans.push_back(
      CheckSpan{static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(end)});
  last_span_end_ = end;
  return static_cast<std::uint32_t>(out_.spans.size() - 1);
}

std::uint32_t Checker::next_span() {
  Lexer lexer(out_.text, last_span_end_, false);
  for (Token token = lexer.next();; token = lexer.next()) {
    if (token.kind == TokenKind::Text) continue;
    if (token.kind == TokenKind::LeftDelim) return span_at(token.pos);
    break;
  }
  const auto end = static_cast<std::uint32_t>(out_.text.size());
  out_.spans.push_back(CheckSpan{end, end});
  return static_cast<std::uint32_t>(out_.spans.size() - 1);
}

// The offset of the quoted name that follows byte `from` of an action.
std::uint32_t Checker::name_literal(std::size_t from) const {
  Lexer lexer(out_.text, from, true);
  return lexer.next().pos;
}

// ---- definitions ----

void Checker::begin_body(std::uint32_t index) {
  bodies_.push_back(index);
  open_.push_back(Open{Open::Type::Body, index});
  scopes_.begin_body();
  scopes_.declare("$");  // in slot 0
  // The body's begin must be set before this call: $ has no declaring token, so its link is placed
  // there.
  note_link(out_.bodies[index].begin);
}

// Where the newest link was declared, when it is new.
void Checker::note_link(std::uint32_t pos) {
  while (out_.link_pos.size() < scopes_.links().size()) out_.link_pos.push_back(pos);
}

void Checker::definition_begin() {
  CheckBody main;
  main.name = std::string(out_.name);
  main.is_main = true;
  main.end = static_cast<std::uint32_t>(out_.text.size());
  main.end_action_end = main.end;
  out_.bodies.push_back(std::move(main));
  begin_body(0);
}

void Checker::define_begin(const Token& keyword, const std::string& name) {
  // A block's action was already recorded by call_begin(), so its keyword lies in the newest span:
  // a keyword at 12 in the span 10 to 30 means a block. A define lies beyond that span and needs a
  // new one.
  const bool is_block = !out_.spans.empty() && keyword.pos >= out_.spans.back().begin &&
                        keyword.pos < out_.spans.back().end;
  const CheckSpan span = out_.spans[is_block ? out_.spans.size() - 1 : next_span()];
  CheckBody defined;
  defined.name = name;
  defined.is_block = is_block;
  defined.name_pos = name_literal(keyword.pos + keyword.text.size());
  defined.action = span.begin;
  defined.begin = span.end;
  out_.bodies.push_back(std::move(defined));
  begin_body(static_cast<std::uint32_t>(out_.bodies.size() - 1));
}

void Checker::definition_end(const std::string& name, std::size_t, DefinitionChoice choice) {
  const std::uint32_t index = bodies_.back();
  if (!out_.bodies[index].is_main) {
    const CheckSpan span = out_.spans[next_span()];
    out_.bodies[index].end = span.begin;
    out_.bodies[index].end_action_end = span.end;
  }
  out_.bodies[index].slots = scopes_.end_body();
  if (choice != DefinitionChoice::Ignored) {
    // The last definition that is not ignored wins: when bodies 1 and 3 share a name, the entry
    // moves from 1 to 3 and body 1 loses its kept flag.
    auto [it, added] = out_.kept.try_emplace(name, index);
    if (!added) {
      out_.bodies[it->second].kept = false;
      it->second = index;
    }
    out_.bodies[index].kept = true;
  }
  bodies_.pop_back();
  open_.pop_back();
}

// ---- statements ----

void Checker::text(const Token& token) {
  statement();
  add(CheckStep{CheckEvent::Text, 0, token.pos, static_cast<std::uint32_t>(token.text.size())});
}

void Checker::action_begin(const Token& left_delim) {
  statement();
  add(CheckStep{CheckEvent::Action, 0, left_delim.pos, span_at(left_delim.pos), visible()});
  // Tells close_open() which end is owed should the parse fail before action_end().
  pending_ = Pending::Action;
}

void Checker::action_end() {
  add(CheckStep{CheckEvent::ActionEnd});
  pending_ = Pending::None;
}

void Checker::open_construct(bool is_range) {
  Construct construct;
  construct.body = bodies_.back();
  construct.is_range = is_range;
  // A block's body runs as a call of its own: the loops around it are not its.
  if (!constructs_.empty() && constructs_.back().body == construct.body) {
    const Construct& outer = constructs_.back();
    // Only the body of a range loops: an if there gets that range as its loop, while an if in its
    // else branch gets the loop the range itself stands in.
    const bool outer_loops = outer.is_range && outer.in_body && !outer.in_else;
    construct.loop = outer_loops ? static_cast<std::uint32_t>(constructs_.size() - 1) : outer.loop;
  }
  constructs_.push_back(std::move(construct));
  open_.push_back(Open{Open::Type::Construct, static_cast<std::uint32_t>(constructs_.size() - 1)});
}

void Checker::close_construct() {
  constructs_.pop_back();
  open_.pop_back();
}

void Checker::branch_begin(const Token& left_delim, const Token&, bool is_with) {
  statement();
  // next_slot() is read before the condition declares anything, so the slots from it on are the
  // construct's own, which CheckPass leaves out when it captures a way.
  add(CheckStep{CheckEvent::Branch, is_with ? std::uint8_t{1} : std::uint8_t{0}, left_delim.pos,
                span_at(left_delim.pos), visible(), scopes_.next_slot()});
  scopes_.enter_level();
  open_construct(false);
  pending_ = Pending::Condition;
}

void Checker::arm_begin(const Token& keyword, bool is_with) {
  Construct& branch = constructs_.back();
  if (branch.arm_body != kNoIndex) body().steps[branch.arm_body].a = 1;
  add(CheckStep{CheckEvent::Arm, is_with ? std::uint8_t{1} : std::uint8_t{0}, keyword.pos,
                next_span(), visible()});
  pending_ = Pending::Condition;
}

void Checker::arm_body(bool is_with) {
  add(CheckStep{CheckEvent::ArmBody, is_with ? std::uint8_t{1} : std::uint8_t{0}});
  constructs_.back().arm_body = last_step();
  pending_ = Pending::None;
}

void Checker::branch_else() {
  Construct& branch = constructs_.back();
  if (branch.arm_body != kNoIndex) body().steps[branch.arm_body].a = 1;
  branch.in_else = true;
  add(CheckStep{CheckEvent::BranchElse, 0, 0, next_span(), visible()});
}

void Checker::branch_end() {
  const std::uint32_t span = next_span();
  const VariableScopes::Slots slots = scopes_.leave_level();
  add(CheckStep{CheckEvent::BranchEnd, 0, 0, slots.from, slots.to, span});
  close_construct();
}

void Checker::range_begin(const Token& left_delim, const Token&) {
  statement();
  add(CheckStep{CheckEvent::Range, 0, left_delim.pos, span_at(left_delim.pos), visible(),
                scopes_.next_slot()});
  scopes_.enter_level();
  open_construct(true);
  pending_ = Pending::Range;
}

void Checker::range_body() {
  Construct& range = constructs_.back();
  range.in_body = true;
  // The range's own variables are declared by now and lie below this slot. If they take slots 3
  // and 4 and the body starts at 5, an assignment in the body to slot 4 is kept for the passes,
  // one to slot 5 is not.
  range.body_first_slot = scopes_.next_slot();
  add(CheckStep{CheckEvent::RangeBody, 0, 0, range.body_first_slot});
  range.range_body = last_step();
  pending_ = Pending::None;
}

// The slots that the body of a range assigns, among those it does not
// declare itself, for the step that starts its passes.
void Checker::keep_assigned(Construct& range) {
  // Takes effect once for a range: with an else branch, range_else() has done it and cleared the
  // index, and range_end() then finds nothing to do.
  if (range.range_body == kNoIndex) return;
  std::vector<std::uint32_t> slots = range.assigned;
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  CheckStep& step = body().steps[range.range_body];
  // b and c bound this range's part of the shared list: slots 4, 2, 4 become 2, 4, and with 6
  // entries there before, b is 6 and c is 8.
  step.b = static_cast<std::uint32_t>(out_.assigned.size());
  out_.assigned.insert(out_.assigned.end(), slots.begin(), slots.end());
  step.c = static_cast<std::uint32_t>(out_.assigned.size());
  range.range_body = kNoIndex;
}

void Checker::range_else() {
  Construct& range = constructs_.back();
  keep_assigned(range);
  range.in_else = true;
  add(CheckStep{CheckEvent::RangeElse, 0, 0, next_span(), visible()});
}

void Checker::range_end() {
  Construct& range = constructs_.back();
  keep_assigned(range);
  const std::uint32_t span = next_span();
  const VariableScopes::Slots slots = scopes_.leave_level();
  add(CheckStep{CheckEvent::RangeEnd, 0, 0, slots.from, slots.to, span});
  // What an inner range assigns is also assigned during the passes of the outer one, save slots
  // the outer body declares itself: with the outer body starting at 5, slot 2 is passed on and
  // slot 6 is not.
  if (range.loop != kNoIndex) {
    Construct& outer = constructs_[range.loop];
    for (const std::uint32_t slot : range.assigned) {
      if (slot < outer.body_first_slot) outer.assigned.push_back(slot);
    }
  }
  close_construct();
}

void Checker::call_begin(const Token& left_delim, const std::string& name) {
  statement();
  const std::uint32_t span = span_at(left_delim.pos);
  // The name comes without a position, so the action is lexed again and its third token taken.
  Lexer lexer(out_.text, left_delim.pos, false);
  lexer.next();  // the opening delimiter
  lexer.next();  // template or block
  out_.calls.push_back(CallInfo{name, lexer.next().pos, left_delim.pos});
  add(CheckStep{CheckEvent::Call, 0, left_delim.pos,
                static_cast<std::uint32_t>(out_.calls.size() - 1), span, visible()});
  pending_ = Pending::Call;
}

void Checker::call_end(bool has_pipe) {
  // The flag is 1 with a pipeline and 0 without one, where the called template's dot is absent;
  // close_open() uses kUnfinishedCall instead, which makes CheckPass::call_end() drop the call.
  add(CheckStep{CheckEvent::CallEnd, has_pipe ? std::uint8_t{1} : std::uint8_t{0}});
  pending_ = Pending::None;
}

void Checker::loop_control(const Token& left_delim, bool is_break) {
  statement();
  add(CheckStep{CheckEvent::LoopControl, is_break ? std::uint8_t{1} : std::uint8_t{0},
                left_delim.pos, span_at(left_delim.pos), visible()});
}

bool Checker::variable_visible(std::string_view name) const {
  return scopes_.lookup(name) != VariableScopes::kNone;
}

// ---- pipelines ----

void Checker::pipeline_begin(PipeContext context, const Declarations& decls) {
  const auto first = static_cast<std::uint32_t>(out_.decls.size());
  out_.decls.resize(out_.decls.size() + decls.count);
  add(CheckStep{CheckEvent::Pipeline, static_cast<std::uint8_t>(context), 0, first,
                static_cast<std::uint32_t>(decls.count)});
  pipes_.push_back(Pipe{context, decls, first});
  opened_.push_back(Opened::Pipe);
}

// The variables of a pipeline become visible after it, as the compiler
// binds them: an assigned name is declared at this level too (its own slot
// stays empty), after its assignment took the variable it meant before.
void Checker::bind(const Pipe& pipe) {
  for (std::size_t i = 0; i < pipe.decls.count; ++i) {
    const Token& variable = pipe.decls.variables[i];
    CheckDecl& decl = out_.decls[pipe.first_decl + i];
    decl.pos = variable.pos;
    decl.length = static_cast<std::uint32_t>(variable.text.size());
    decl.is_assign = pipe.decls.is_assign;
    if (decl.is_assign) {
      // The lookup must come before declare_shadow(), or the name would find the shadow just
      // declared.
      decl.link = scopes_.value_link(scopes_.lookup(variable.text));
      assigned(decl.link, pipe.context == PipeContext::Range);
      scopes_.declare_shadow(variable.text);
    } else {
      decl.link = scopes_.declare(variable.text);
      out_.variables.push_back(CheckVariable{decl.pos, decl.length, decl.link, bodies_.back()});
    }
    note_link(decl.pos);
  }
}

// The slots that an assignment may store into, for the loop around it: a
// range's body is checked once for all its passes, with what the passes
// assign taken as unknown from the start. The assignment of a range's own
// variables (range $e = ...) runs at each of its passes.
void Checker::assigned(std::uint32_t link, bool by_range) {
  // No loop of this body stands around the assignment when no construct is open or the innermost
  // one belongs to another body, as with a block's body inside a range.
  if (constructs_.empty() || constructs_.back().body != bodies_.back()) return;
  Construct& top = constructs_.back();
  std::uint32_t loop = top.loop;
  if (by_range || (top.is_range && top.in_body && !top.in_else)) {
    loop = static_cast<std::uint32_t>(constructs_.size() - 1);
  }
  if (loop == kNoIndex) return;
  Construct& range = constructs_[loop];
  // The variables a range assigns itself are bound with its pipeline, before range_body() sets
  // body_first_slot, so all their slots count without a comparison.
  const bool before_body = !range.in_body;
  const std::vector<ChainLink>& links = scopes_.links();
  for (std::uint32_t at = link; at != VariableScopes::kNone; at = scopes_.value_next(at)) {
    if (before_body || links[at].slot < range.body_first_slot) {
      range.assigned.push_back(links[at].slot);
    }
  }
}

// A read may find its value in any link down the chain, so all of them are marked; newly added
// links start as unread.
void Checker::mark_read(std::uint32_t link) {
  if (out_.read.size() < scopes_.links().size()) out_.read.resize(scopes_.links().size(), false);
  for (std::uint32_t at = link; at != VariableScopes::kNone; at = scopes_.value_next(at)) {
    if (out_.read[at]) break;  // and the rest of its chain, marked with it
    out_.read[at] = true;
  }
}

void Checker::pipeline_end() {
  // Bound only after the operands are resolved, so that in $x := $x the right side means the outer
  // $x.
  bind(pipes_.back());
  add(CheckStep{CheckEvent::PipelineEnd});
  pipes_.pop_back();
  opened_.pop_back();
}

void Checker::command_begin(std::size_t pos, bool has_final) {
  add(CheckStep{CheckEvent::Command, has_final ? std::uint8_t{1} : std::uint8_t{0},
                static_cast<std::uint32_t>(pos)});
  commands_.push_back(Command{last_step()});
  opened_.push_back(Opened::Command);
}

void Checker::command_end() {
  body().steps[commands_.back().step].a = commands_.back().operands;
  add(CheckStep{CheckEvent::CommandEnd});
  commands_.pop_back();
  opened_.pop_back();
}

void Checker::operand(const Operand& operand) {
  CheckOperand kept;
  kept.type = operand.type;
  kept.bool_value = operand.bool_value;
  kept.fn = operand.fn;
  kept.pos = operand.token.pos;
  kept.length = static_cast<std::uint32_t>(operand.token.text.size());
  kept.number = operand.number;
  if (!operand.steps.empty()) {
    kept.steps_at = static_cast<std::uint32_t>(operand.steps.data() - out_.text.data());
    kept.steps_length = static_cast<std::uint32_t>(operand.steps.size());
  }
  kept.step_count = static_cast<std::uint32_t>(operand.step_count);
  if (operand.type == Operand::Type::Variable) {
    kept.link = scopes_.value_link(scopes_.lookup(operand.token.text));
    mark_read(kept.link);
  }
  if (operand.type == Operand::Type::String) {
    // A string's text is copied into one shared string: with 12 bytes there already, a text of 5
    // bytes is kept as offset 12, length 5.
    kept.text_at = static_cast<std::uint32_t>(out_.strings.size());
    kept.text_length = static_cast<std::uint32_t>(operand.text.size());
    out_.strings.append(operand.text);
  }
  out_.operands.push_back(kept);
  add(CheckStep{CheckEvent::Operand, 0, kept.pos,
                static_cast<std::uint32_t>(out_.operands.size() - 1)});
  ++commands_.back().operands;
}

void Checker::paren_begin(const Token& paren, bool first) {
  add(CheckStep{CheckEvent::Paren, first ? std::uint8_t{1} : std::uint8_t{0}, paren.pos});
  // A parenthesis is one operand of the command around it; commands inside it push entries of
  // their own and are counted apart.
  ++commands_.back().operands;
  opened_.push_back(Opened::Paren);
}

void Checker::paren_end(std::string_view steps, std::size_t count) {
  // The empty view that close_open() passes does not point into the text, so it gets offset 0
  // rather than a difference of unrelated pointers.
  const auto at = steps.empty() ? 0 : static_cast<std::uint32_t>(steps.data() - out_.text.data());
  add(CheckStep{CheckEvent::ParenEnd, 0, 0, at, static_cast<std::uint32_t>(steps.size()),
                static_cast<std::uint32_t>(count)});
  opened_.pop_back();
}

// ---- after a failure ----

void Checker::close_open() {
  while (!opened_.empty()) {
    switch (opened_.back()) {
      case Opened::Command:
        command_end();
        break;
      case Opened::Pipe:
        pipeline_end();
        break;
      case Opened::Paren:
        paren_end({}, 0);
        break;
    }
  }
  // With the pipelines closed, the action or the head of a construct may still lack its own end.
  // This comes before the open constructs are ended, so that a range has its body step before
  // range_end() closes it.
  switch (std::exchange(pending_, Pending::None)) {
    case Pending::Action:
      action_end();
      break;
    case Pending::Condition:
      arm_body(false);
      break;
    case Pending::Range:
      range_body();
      break;
    case Pending::Call:
      add(CheckStep{CheckEvent::CallEnd, kUnfinishedCall});
      break;
    case Pending::None:
      break;
  }
  while (!open_.empty()) {
    const Open open = open_.back();
    if (open.type == Open::Type::Construct) {
      if (constructs_.back().is_range) {
        range_end();
      } else {
        branch_end();
      }
      continue;
    }
    const CheckBody& closing = out_.bodies[open.index];
    // True when no body is kept under this name yet: the unfinished body is then kept as New.
    // Otherwise it is ignored and does not replace the one already there.
    const bool taken = out_.kept.find(closing.name) == out_.kept.end();
    definition_end(closing.name, 0, taken ? DefinitionChoice::New : DefinitionChoice::Ignored);
  }
}

base::Status read_for_checks(CheckedTemplate& out, std::size_t& failure_at) {
  failure_at = 0;
  // A template over the limit is refused before any step is recorded, with failure_at left at 0.
  if (base::Status fits = within_template_limit(out.name, out.text.size()); !fits) return fits;
  Checker checker(out);
  Parser<Checker> parser(out.name, out.text, checker);
  base::Status parsed = parser.parse_template();
  if (!parsed) {
    failure_at = parser.failure_position();
    // Completes the steps, so that what was read before the failure can still be checked, though
    // the failed status is returned.
    checker.close_open();
  }
  return parsed;
}

}  // namespace tmpl::detail
