#include "tmpl/detail/compiler.h"

#include <new>
#include <stdexcept>

#include "tmpl/detail/text_position.h"

namespace tmpl::detail {
namespace {

// Room reserved for the code, per byte of template text. Only the part the
// code fills takes memory; more code than this still fits, after a copy.
constexpr std::size_t kCodeBytesPerTextByte = 2;

}  // namespace

Compiler::Compiler(TemplateSet& set)
    : set_(set), buffer_(set.code), code_(set.code), pool_(set.pool) {
  buffer_.reserve(set_.text.size() * kCodeBytesPerTextByte + 64);
}

void Compiler::emit_unset(std::uint32_t from, std::uint32_t to) {
  if (to > from) code_.emit<Op::Unset>(from, to);
}

// ---- variables and scopes ----

// The links go to the code as they are: both say kNone for no link.
static_assert(VariableScopes::kNone == kNone);

bool Compiler::variable_visible(std::string_view name) const {
  return scopes_.lookup(name) != kNone;
}

// ---- definitions ----

// A definition body starts with its dot in slot 0 and $ in slot 1.
void Compiler::begin_body(std::uint32_t skip_jump) {
  Body started;
  started.entry = code_.offset();
  started.skip_jump = skip_jump;
  bodies_.push_back(started);
  scopes_.begin_body();
  body().dot = scopes_.new_slot();
  declare("$");
}

void Compiler::definition_begin() {
  begin_body(kNone);
}

// A definition inside other code: that code jumps around it.
void Compiler::define_begin(const Token&, const std::string&) {
  begin_body(emit_jump());
}

void Compiler::definition_end(const std::string& name, std::size_t pos, DefinitionChoice choice) {
  code_.emit<Op::Return>();
  const std::uint32_t slots = scopes_.end_body();
  const Body done = bodies_.back();
  bodies_.pop_back();
  if (done.skip_jump != kNone) patch_here(done.skip_jump);
  const Definition definition{name, done.entry, slots, static_cast<std::uint32_t>(pos)};
  switch (choice) {
    case DefinitionChoice::New:
      definitions_.emplace(name, static_cast<std::uint32_t>(set_.definitions.size()));
      set_.definitions.push_back(definition);
      return;
    case DefinitionChoice::Replaces:
      set_.definitions[definitions_.at(name)] = definition;
      return;
    case DefinitionChoice::Ignored:
      return;
  }
}

void Compiler::finish() {
  set_.links = scopes_.links();
  for (const CallSite& call : calls_) {
    auto it = definitions_.find(call.name);
    code_.patch_u32(call.operand, it == definitions_.end() ? kNone : it->second);
  }
  set_.main = definitions_.at(set_.name);
}

// ---- statements ----

void Compiler::text(const Token& token) {
  code_.emit<Op::Text>(token.pos, token.text.size());
}

// The position that the Steps instruction at `at` reports.
std::uint32_t Compiler::chain_pos(std::uint32_t at) const {
  CodeReader in(buffer_.data() + at);
  static_assert(has_pos(Op::Fields) && has_pos(Op::PrintFields) && has_pos(Op::Steps));
  in.op();
  return in.read<Op::Fields>().get<0>();
}

void Compiler::action_begin(const Token&) {
  action_code_ = code_.offset();
  // Forgets the previous action's candidates, so that action_end cannot match old offsets.
  last_push_int_ = kNone;
  last_chain_end_ = kNone;
}

// An action prints its value unless it declares or assigns a variable. An
// action that is one integer constant prints it with one instruction; one
// whose only command is a chain of field names (after the value it starts
// from) prints the chain's value in the chain's own instruction.
void Compiler::action_end() {
  if (last_declares_) {
    code_.emit<Op::Discard>(last_command_pos_);
    return;
  }
  if (last_push_int_ == action_code_ && last_push_int_end_ == code_.offset()) {
    code_.truncate(action_code_);
    code_.emit<Op::PrintInt>(last_int_pos_, last_int_);
    return;
  }
  if (last_chain_end_ == code_.offset() && chain_pos(last_chain_) == last_command_pos_) {
    code_.patch_op(last_chain_, Op::PrintFields);
    return;
  }
  code_.emit<Op::Print>(last_command_pos_);
}

void Compiler::print_chain(const Token& left_delim, const Operand& operand) {
  action_begin(left_delim);
  const std::uint32_t pos = operand.token.pos;
  last_declares_ = false;
  last_command_pos_ = pos;
  if (operand.type != Operand::Type::Field && operand.step_count == 0) {
    emit_value(operand);
    code_.emit<Op::Print>(pos);
    return;
  }
  std::uint32_t receiver = body().dot + 1;
  if (operand.type == Operand::Type::Variable) {
    emit_load_var(pos, operand.token.text);
    receiver = kFromStack;
  }
  const ChainCode chain =
      emit_chain(Op::PrintFields, pos, receiver, operand.steps, operand.step_count, false);
  last_chain_ = static_cast<std::uint32_t>(chain.at);
  last_chain_end_ = code_.offset();
}

void Compiler::branch_begin(const Token& left_delim, const Token&, bool) {
  emit_step(left_delim.pos);
  scopes_.enter_level();
  Construct& branch = open_construct(false);
  branch.outer_dot = body().dot;
}

// After an arm's condition: skip the arm when it is false; a with arm runs
// with the value as its dot.
void Compiler::arm_body(bool is_with) {
  Construct& branch = constructs_.back();
  if (!is_with) {
    branch.next_arm = code_.emit<Op::JumpIfFalse>(0).field[0];
    body().dot = branch.outer_dot;
    return;
  }
  if (branch.with_dot == kNone) branch.with_dot = scopes_.new_slot();
  branch.next_arm = code_.emit<Op::WithArm>(branch.with_dot, 0).field[1];
  body().dot = branch.with_dot;
}

void Compiler::arm_begin(const Token&, bool) {
  // An else-if goes on in the same construct and level; its condition comes next and arm_body then
  // sets a new false jump. One branch_end closes the whole chain.
  branch_else();
}

void Compiler::branch_else() {
  Construct& branch = constructs_.back();
  branch.end_jumps.push_back(emit_jump());
  patch_here(branch.next_arm);
  branch.next_arm = kNone;
  body().dot = branch.outer_dot;
}

void Compiler::branch_end() {
  Construct& branch = constructs_.back();
  if (branch.next_arm != kNone) patch_here(branch.next_arm);
  for (std::uint32_t jump : branch.end_jumps) patch_here(jump);
  const VariableScopes::Slots slots = scopes_.leave_level();
  emit_unset(slots.from, slots.to);
  body().dot = branch.outer_dot;
  constructs_.pop();
}

void Compiler::range_begin(const Token& left_delim, const Token&) {
  emit_step(left_delim.pos);
  scopes_.enter_level();
  Construct& range = open_construct(true);
  range.outer_dot = body().dot;
  range.range_pos = static_cast<std::uint32_t>(left_delim.pos);
}

// The range's pipeline has left its value: check it, bind the variables to
// it (as the else branch sees them), and start the passes.
void Compiler::range_pipeline_end(const Pipe& pipe) {
  Construct& range = constructs_.back();
  code_.emit<Op::RangeCheck>(pipe.last_command);
  range.decls = pipe.decls;
  for (std::size_t i = 0; i < pipe.decls.count; ++i) {
    const Token& variable = pipe.decls.variables[i];
    if (pipe.decls.is_assign) {
      range.decl_links[i] = scopes_.lookup(variable.text);
      code_.emit<Op::AssignVar>(variable.pos, range.decl_links[i]);
      scopes_.declare_shadow(variable.text);
    } else {
      range.decl_slots[i] = declare(variable.text);
      code_.emit<Op::BindSlot>(range.decl_slots[i]);
    }
  }
  range.state = scopes_.new_slot();
  scopes_.new_slot();  // the position of the next pass
  range.range_dot = scopes_.new_slot();
  range.empty_jump = code_.emit<Op::RangeStart>(range.state, 0).field[1];
}

// Each pass: the next element becomes the dot, and the range's variables
// get the position and the element.
void Compiler::range_body() {
  Construct& range = constructs_.back();
  range.next_at = code_.offset();
  range.done_jump =
      code_.emit<Op::RangeNext>(range.range_pos, range.state, range.range_dot, range.decls.count, 0)
          .field[4];
  for (std::size_t i = 0; i < range.decls.count; ++i) {
    const Token& variable = range.decls.variables[i];
    if (range.decls.is_assign) {
      code_.emit<Op::AssignVar>(variable.pos, range.decl_links[i]);
    } else {
      code_.emit<Op::BindSlot>(range.decl_slots[i]);
    }
    code_.emit<Op::Pop>();
  }
  range.body_first_slot = scopes_.next_slot();
  body().dot = range.range_dot;
}

// Where a pass ends (normally or by {{continue}}) and where {{break}}
// leaves: the pass's own variables go.
void Compiler::emit_range_landings(Construct& range) {
  const std::uint32_t high = scopes_.level_high();
  for (std::uint32_t jump : range.continues) patch_here(jump);
  emit_unset(range.body_first_slot, high);
  code_.emit<Op::Jump>(range.next_at);
  if (!range.breaks.empty()) {
    for (std::uint32_t jump : range.breaks) patch_here(jump);
    emit_unset(range.body_first_slot, high);
    range.done_jumps.push_back(emit_jump());
  }
}

void Compiler::range_else() {
  Construct& range = constructs_.back();
  emit_range_landings(range);
  // An empty range lands here. The jump taken when the elements run out stays open until
  // range_end, so it passes over the else part.
  patch_here(range.empty_jump);
  range.empty_jump = kNone;
  // From now on {{break}} and {{continue}} belong to the range around this one.
  range.in_else = true;
  body().dot = range.outer_dot;
}

void Compiler::range_end() {
  Construct& range = constructs_.back();
  if (!range.in_else) emit_range_landings(range);
  patch_here(range.done_jump);
  for (std::uint32_t jump : range.done_jumps) patch_here(jump);
  if (range.empty_jump != kNone) patch_here(range.empty_jump);
  const VariableScopes::Slots slots = scopes_.leave_level();
  emit_unset(slots.from, slots.to);
  body().dot = range.outer_dot;
  constructs_.pop();
}

void Compiler::call_begin(const Token& left_delim, const std::string& name) {
  call_pos_ = static_cast<std::uint32_t>(left_delim.pos);
  call_name_ = name;
}

void Compiler::call_end(bool has_pipe) {
  if (!has_pipe) code_.emit<Op::PushNil>();
  calls_.push_back(CallSite{code_.emit<Op::Call>(call_pos_, kNone).field[1], call_name_});
}

void Compiler::loop_control(const Token& left_delim, bool is_break) {
  emit_step(left_delim.pos);
  const std::size_t loop = innermost_loop();
  if (loop == kNoLoop) return;
  Construct& range = constructs_[loop];
  (is_break ? range.breaks : range.continues).push_back(emit_jump());
}

std::size_t Compiler::innermost_loop() const {
  if (constructs_.empty()) return kNoLoop;
  const Construct& inner = constructs_.back();
  // A range in its else part no longer loops, so the answer is the loop that was noted when it was
  // opened.
  if (inner.is_range && !inner.in_else) return constructs_.size() - 1;
  return inner.enclosing_loop;
}

Compiler::Construct& Compiler::open_construct(bool is_range) {
  const std::size_t loop = innermost_loop();
  Construct& construct = constructs_.push();
  construct.reset();
  construct.is_range = is_range;
  construct.enclosing_loop = loop;
  return construct;
}

base::Status within_template_limit(std::string_view name, std::size_t bytes) {
  if (bytes <= kMaxTemplateBytes) return {};
  return base::Error{"template: " + std::string(name) + ":1: template too large: more than " +
                     std::to_string(kMaxTemplateBytes) + " bytes"};
}

base::Result<std::shared_ptr<const TemplateSet>> build_template_set(std::string name,
                                                                    std::string text,
                                                                    ActionReading reading) {
  if (base::Status fits = within_template_limit(name, text.size()); !fits) return fits.error();
  auto set = std::make_shared<TemplateSet>();
  set->name = std::move(name);
  set->text = std::move(text);
  Compiler compiler(*set);
  Parser<Compiler> parser(set->name, set->text, compiler);
  parser.read_actions(reading);
  base::Status parsed;
  try {
    parsed = parser.parse_template();
  } catch (const std::exception&) {  // std::bad_alloc, std::length_error
    const TextPosition where = locate(set->text, parser.position());
    return base::Error{"template: " + set->name + ":" + std::to_string(where.line) +
                       ": out of memory"};
  }
  if (!parsed) return parsed.error();
  return std::shared_ptr<const TemplateSet>(std::move(set));
}

}  // namespace tmpl::detail
