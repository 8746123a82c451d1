#include "tmpl/detail/compiler.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "tmpl/detail/load_in_parts.h"
#include "tmpl/detail/text_position.h"

namespace tmpl::detail {
namespace {

// Room reserved for the code, per byte of template text. Only the part the
// code fills takes memory; more code than this still fits, after a copy.
constexpr std::size_t kCodeBytesPerTextByte = 2;

// How printf's format, written as `operand`, fails when it is not a text.
FormatArg format_arg(const Operand& operand) {
  switch (operand.type) {
    case Operand::Type::Nil:
      return FormatArg::Nil;
    case Operand::Type::Bool:
    case Operand::Type::Number:
      return FormatArg::Constant;
    default:
      return FormatArg::Value;
  }
}

}  // namespace

Compiler::Compiler(TemplateSet& set)
    : set_(set), buffer_(set.code), code_(set.code), links_(set.links), pool_(set.pool) {
  buffer_.reserve(code_room(set_.text.size()));
}

Compiler::Compiler(TemplateSet& set, CodeBuffer& code, CompiledPart& part)
    : set_(set), buffer_(code), code_(code), links_(part.links), pool_(part.pool), part_(&part) {}

std::size_t Compiler::code_room(std::size_t text_bytes) {
  return text_bytes * kCodeBytesPerTextByte + 64;
}

// ---- code ----

void Compiler::emit_pos(Op op, std::size_t pos) {
  InstructionBytes bytes(buffer_);
  bytes.op(op);
  bytes.u32(static_cast<std::uint32_t>(pos));
}

std::uint32_t Compiler::emit_jump(Op op) {
  code_.op(op);
  return code_.u32(0);
}

void Compiler::emit_unset(std::uint32_t from, std::uint32_t to) {
  if (to <= from) return;
  code_.op(Op::Unset);
  code_.v(from);
  code_.v(to);
}

// A variable's link. A second part's links are numbered from 0 until they
// follow the first part's: it writes them so that they can be renumbered in
// place.
void Compiler::emit_link(std::uint32_t link) {
  if (part_ == nullptr || link == kNone) {
    code_.v(link);
    return;
  }
  part_->link_sites.push_back(code_.wide_v(link));
}

// An offset into the pool, which in a second part counts from its own pool.
void Compiler::emit_pool_offset(std::uint32_t offset) {
  const std::uint32_t at = code_.u32(offset);
  if (part_ != nullptr) part_->pool_sites.push_back(at);
}

std::uint32_t Compiler::pooled(std::string_view text) {
  const auto offset = static_cast<std::uint32_t>(pool_.size());
  pool_.append(text);
  return offset;
}

// A text constant: a view of the template's own bytes when it reads as
// written, else a copy in the pool.
void Compiler::emit_text(Op op, std::string_view text) {
  const char* begin = set_.text.data();
  const bool in_template = text.data() >= begin && text.data() <= begin + set_.text.size();
  if (in_template) {
    code_.op(op);
    code_.u32(static_cast<std::uint32_t>(text.data() - begin));
  } else {
    code_.op(op == Op::PushText ? Op::PushPooled : Op::ArgPooled);
    emit_pool_offset(pooled(text));
  }
  code_.v(text.size());
}

Compiler::ChainCode Compiler::emit_chain(Op op, std::size_t pos, std::uint32_t receiver,
                                         std::string_view steps, std::size_t count, bool final) {
  InstructionBytes head(buffer_);
  head.op(op);
  head.u32(static_cast<std::uint32_t>(pos));
  head.v(receiver);
  head.v(static_cast<std::size_t>(steps.data() - set_.text.data()) - pos);
  head.v(count);
  ChainCode chain{head.start(), kNone, kNone};
  if (op == Op::Steps) {
    chain.call = head.start() + head.u32(kNotCalled);
    head.u8(final ? 1 : 0);
    chain.skip = head.start() + head.u32(0);
  }
  // Each name: its length and the lookup hint, learnt at run time.
  constexpr std::size_t kNameBytes = 11;
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t end = steps.size();  // the last name ends the chain
    if (i + 1 < count) {
      end = at + 1;
      while (end < steps.size() && steps[end] != '.') ++end;
    }
    if (head.room() < kNameBytes) head.more_room();
    head.v(end - at - 1);
    head.u8(0);
    at = end;
  }
  return chain;
}

// A chain that its command turned out not to call: the Steps instruction at
// `at`, the last of the code, becomes the Fields one it would have been.
void Compiler::make_fields(const Command& command) {
  constexpr std::uint32_t kCallBytes = 9;  // call:u32 final:u8 skip:u32
  std::uint8_t* code = buffer_.data();
  const std::uint32_t call = command.steps_call;
  std::memmove(code + call, code + call + kCallBytes, code_.offset() - call - kCallBytes);
  code_.truncate(code_.offset() - kCallBytes);
  code_.patch_u8(command.steps_at, static_cast<std::uint8_t>(Op::Fields));
}

void Compiler::keep_chain(Command& command, const ChainCode& chain) {
  command.steps_at = static_cast<std::uint32_t>(chain.at);
  command.steps_call = static_cast<std::uint32_t>(chain.call);
  command.steps_skip = static_cast<std::uint32_t>(chain.skip);
  command.steps_end = code_.offset();
}

// An operand as an argument: its value on the stack.
void Compiler::emit_value(const Operand& operand) {
  const std::size_t pos = operand.token.pos;
  switch (operand.type) {
    case Operand::Type::Dot:
      code_.op(Op::LoadSlot);
      code_.v(body().dot);
      return;
    case Operand::Type::Nil:
      code_.op(Op::PushNil);
      return;
    case Operand::Type::Bool:
      code_.op(Op::PushBool);
      code_.u8(operand.bool_value ? 1 : 0);
      return;
    case Operand::Type::Number:
      if (operand.number.form == NumberLiteral::Form::Float) {
        code_.op(Op::PushFloat);
        code_.f64(operand.number.float_value);
        return;
      }
      last_push_int_ = code_.offset();
      code_.op(Op::PushInt);
      code_.z(operand.number.int_value);
      last_push_int_end_ = code_.offset();
      last_int_ = operand.number.int_value;
      last_int_pos_ = static_cast<std::uint32_t>(pos);
      return;
    case Operand::Type::String:
      emit_text(Op::PushText, operand.text);
      return;
    case Operand::Type::Variable:
      emit_load_var(pos, operand.token.text);
      break;
    case Operand::Type::Field:
      emit_chain(Op::Fields, pos, body().dot + 1, operand.steps, operand.step_count, false);
      return;
    case Operand::Type::Identifier:
      if (operand.fn == Builtin::And || operand.fn == Builtin::Or) {
        emit_pos(Op::FailNoArgs, pos);
      } else {
        emit_pos(Op::CallBuiltin, pos);
        code_.u8(static_cast<std::uint8_t>(operand.fn));
        code_.v(0);
        code_.u8(0);
      }
      break;
  }
  if (operand.step_count > 0) {
    emit_chain(Op::Fields, pos, kFromStack, operand.steps, operand.step_count, false);
  }
}

void Compiler::emit_load_var(std::size_t pos, std::string_view name) {
  const std::uint32_t link = lookup(name);
  if (link != kNone && links_[link].next == kNone) {
    emit_pos(Op::LoadVarSlot, pos);
    code_.v(links_[link].slot);
    return;
  }
  emit_pos(Op::LoadVar, pos);
  emit_link(link);
}

// The first operand of a command that took no arguments.
void Compiler::emit_simple(const Command& command) {
  const Operand& operand = command.simple;
  if (operand.type == Operand::Type::Nil) {
    emit_pos(Op::FailNil, command.pos);
    return;
  }
  if (operand.type == Operand::Type::String && command.simple_text != kNone) {
    code_.op(Op::PushPooled);
    emit_pool_offset(command.simple_text);
    code_.v(operand.text.size());
    return;
  }
  emit_value(operand);
}

// An argument of a method: constants convert to the parameter's kind, other
// values must already have it.
void Compiler::emit_method_arg(const Operand& operand, std::size_t index) {
  const std::size_t pos = operand.token.pos;
  switch (operand.type) {
    case Operand::Type::Number:
      if (operand.number.form == NumberLiteral::Form::Float) {
        emit_pos(Op::ArgFloat, pos);
        code_.v(index);
        code_.f64(operand.number.float_value);
        code_.u8(operand.number.whole ? 1 : 0);
        code_.z(operand.number.whole ? operand.number.int_value : 0);
      } else {
        emit_pos(Op::ArgInt, pos);
        code_.v(index);
        code_.z(operand.number.int_value);
      }
      return;
    case Operand::Type::Bool:
      emit_pos(Op::ArgBool, pos);
      code_.v(index);
      code_.u8(operand.bool_value ? 1 : 0);
      return;
    case Operand::Type::String: {
      const char* begin = set_.text.data();
      const bool in_template =
          operand.text.data() >= begin && operand.text.data() <= begin + set_.text.size();
      emit_pos(in_template ? Op::ArgText : Op::ArgPooled, pos);
      code_.v(index);
      if (in_template) {
        code_.u32(static_cast<std::uint32_t>(operand.text.data() - begin));
      } else {
        emit_pool_offset(pooled(operand.text));
      }
      code_.v(operand.text.size());
      return;
    }
    case Operand::Type::Nil:
      emit_pos(Op::ArgNil, pos);
      code_.v(index);
      return;
    default:
      emit_value(operand);
      emit_pos(Op::ArgCheck, pos);
      code_.v(index);
      return;
  }
}

// printf's format, when written as its first argument, must be a text. It
// is checked as soon as it is known, so that a format of another kind fails
// at that argument and before the arguments after it run. (A format piped
// into printf is checked by printf itself, at the function's name.)
void Compiler::emit_format_check(const Command& command, std::size_t arg, std::size_t pos,
                                 FormatArg form) {
  if (command.form != Form::Call || command.fn != Builtin::Printf || arg != 0) return;
  emit_pos(Op::FormatCheck, pos);
  code_.u8(static_cast<std::uint8_t>(form));
}

// Before the next argument of and / or: the argument before it decides or
// is dropped.
void Compiler::emit_and_or_test(Command& command) {
  code_.op(Op::AndOr);
  code_.u8(command.fn == Builtin::Or ? 1 : 0);
  code_.u8(command.has_final ? 1 : 0);
  decided_.push_back(code_.u32(0));
}

// The variables of a pipeline get its value. An assigned name becomes visible
// at this level too, like a declared one, but its own slot stays empty: the
// value goes to the variable that the name meant before.
void Compiler::emit_bindings(const Declarations& decls) {
  for (std::size_t i = 0; i < decls.count; ++i) {
    const Token& variable = decls.variables[i];
    if (decls.is_assign) {
      emit_pos(Op::AssignVar, variable.pos);
      emit_link(lookup(variable.text));
      declare(variable.text);
    } else {
      code_.op(Op::BindSlot);
      code_.v(declare(variable.text));
    }
  }
}

// ---- variables and scopes ----

std::uint32_t Compiler::name_id(std::string_view name) {
  auto [it, added] = names_.try_emplace(name, static_cast<std::uint32_t>(names_.size()));
  if (added) latest_.push_back(-1);
  return it->second;
}

std::uint32_t Compiler::lookup(std::string_view name) const {
  auto it = names_.find(name);
  if (it == names_.end()) return kNone;
  const std::int64_t latest = latest_[it->second];
  if (latest < 0) return kNone;
  const Declared& declared = declared_[static_cast<std::size_t>(latest)];
  return declared.body == bodies_.back().id ? declared.link : kNone;
}

bool Compiler::variable_visible(std::string_view name) const {
  return lookup(name) != kNone;
}

std::uint32_t Compiler::declare(std::string_view name) {
  const std::uint32_t id = name_id(name);
  const auto level = static_cast<std::uint32_t>(levels_.size() - 1);
  const std::int64_t latest = latest_[id];
  std::uint32_t hidden = kNone;
  if (latest >= 0) {
    const Declared& previous = declared_[static_cast<std::size_t>(latest)];
    if (previous.body == body().id) {
      if (previous.level == level) return links_[previous.link].slot;
      hidden = previous.link;
    }
  }
  const std::uint32_t slot = new_slot();
  const auto link = static_cast<std::uint32_t>(links_.size());
  links_.push_back(ChainLink{slot, hidden});
  declared_.push_back(Declared{id, level, body().id, link, latest});
  latest_[id] = static_cast<std::int64_t>(declared_.size() - 1);
  return slot;
}

std::uint32_t Compiler::new_slot() {
  Body& current = body();
  const std::uint32_t slot = current.next_slot++;
  current.slots = std::max(current.slots, current.next_slot);
  levels_.back().high = std::max(levels_.back().high, current.next_slot);
  return slot;
}

void Compiler::enter_level() {
  const std::uint32_t first = body().next_slot;
  levels_.push_back(Level{first, first, declared_.size()});
}

Compiler::Level Compiler::leave_level() {
  const Level level = levels_.back();
  while (declared_.size() > level.names_mark) {
    latest_[declared_.back().name] = declared_.back().hides;
    declared_.pop_back();
  }
  levels_.pop_back();
  if (levels_.size() > body().first_level) {
    levels_.back().high = std::max(levels_.back().high, level.high);
  }
  body().next_slot = level.first_slot;
  return level;
}

// ---- definitions ----

// A definition body starts with its dot in slot 0 and $ in slot 1.
void Compiler::begin_body(std::uint32_t skip_jump) {
  Body started;
  started.entry = code_.offset();
  started.skip_jump = skip_jump;
  started.id = next_body_id_++;
  started.first_level = levels_.size();
  bodies_.push_back(started);
  enter_level();
  body().dot = new_slot();
  declare("$");
}

void Compiler::definition_begin() {
  begin_body(kNone);
}

// A definition inside other code: that code jumps around it.
void Compiler::define_begin(const Token&, const std::string&) {
  begin_body(emit_jump(Op::Jump));
}

void Compiler::definition_end(const std::string& name, std::size_t pos, DefinitionChoice choice) {
  code_.op(Op::Return);
  leave_level();
  const Body done = bodies_.back();
  bodies_.pop_back();
  if (done.skip_jump != kNone) patch_here(done.skip_jump);
  const Definition definition{name, done.entry, done.slots, static_cast<std::uint32_t>(pos)};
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
  for (const CallSite& call : calls_) {
    auto it = definitions_.find(call.name);
    code_.patch(call.operand, it == definitions_.end() ? kNone : it->second);
  }
  set_.main = definitions_.at(set_.name);
}

// ---- loading in two parts ----

bool Compiler::at_top_level() const {
  return bodies_.size() == 1 && levels_.size() == 1 && constructs_.empty() && pipes_.empty() &&
         parens_.empty() && declared_.size() == 1 && bodies_[0].next_slot == 2 &&
         bodies_[0].dot == 0;
}

void Compiler::finish_part() {
  part_->calls = std::move(calls_);
  part_->slots = body().slots;
  part_->end = code_.offset();
}

void Compiler::take_part(CompiledPart& part, std::uint32_t entry) {
  buffer_.lift_ceiling();
  code_.op(Op::Bridge);
  code_.u32(entry);
  buffer_.take_part(part.end);
  const auto link_shift = static_cast<std::uint32_t>(links_.size());
  links_.reserve(links_.size() + part.links.size());
  for (ChainLink link : part.links) {
    if (link.next != kNone) link.next += link_shift;
    links_.push_back(link);
  }
  for (const std::uint32_t at : part.link_sites) {
    CodeReader in(buffer_.data() + at);
    code_.patch_wide(at, in.v() + link_shift);
  }
  const auto pool_shift = static_cast<std::uint32_t>(pool_.size());
  pool_ += part.pool;
  for (const std::uint32_t at : part.pool_sites) {
    CodeReader in(buffer_.data() + at);
    code_.patch(at, in.u32() + pool_shift);
  }
  calls_.insert(calls_.end(), std::make_move_iterator(part.calls.begin()),
                std::make_move_iterator(part.calls.end()));
  body().slots = std::max(body().slots, part.slots);
}

// ---- statements ----

void Compiler::text(const Token& token) {
  InstructionBytes bytes(buffer_);
  bytes.op(Op::Text);
  bytes.u32(token.pos);
  bytes.v(token.text.size());
}

// The position that the Steps instruction at `at` reports.
std::uint32_t Compiler::chain_pos(std::uint32_t at) const {
  CodeReader in(buffer_.data() + at);
  in.op();
  return in.u32();
}

void Compiler::action_begin(const Token&) {
  action_code_ = code_.offset();
  last_push_int_ = kNone;
  last_chain_end_ = kNone;
}

// An action prints its value unless it declares or assigns a variable. An
// action that is one integer constant prints it with one instruction; one
// whose only command is a chain of field names (after the value it starts
// from) prints the chain's value in the chain's own instruction.
void Compiler::action_end() {
  if (last_declares_) {
    emit_pos(Op::Discard, last_command_pos_);
    return;
  }
  if (last_push_int_ == action_code_ && last_push_int_end_ == code_.offset()) {
    code_.truncate(action_code_);
    emit_pos(Op::PrintInt, last_int_pos_);
    code_.z(last_int_);
    return;
  }
  if (last_chain_end_ == code_.offset() && chain_pos(last_chain_) == last_command_pos_) {
    code_.patch_u8(last_chain_, static_cast<std::uint8_t>(Op::PrintFields));
    return;
  }
  emit_pos(Op::Print, last_command_pos_);
}

void Compiler::print_chain(const Token& left_delim, const Operand& operand) {
  action_begin(left_delim);
  const std::uint32_t pos = operand.token.pos;
  last_declares_ = false;
  last_command_pos_ = pos;
  if (operand.type != Operand::Type::Field && operand.step_count == 0) {
    emit_value(operand);
    emit_pos(Op::Print, pos);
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
  enter_level();
  Construct& branch = open_construct(false);
  branch.outer_dot = body().dot;
}

// After an arm's condition: skip the arm when it is false; a with arm runs
// with the value as its dot.
void Compiler::arm_body(bool is_with) {
  Construct& branch = constructs_.back();
  if (!is_with) {
    branch.next_arm = emit_jump(Op::JumpIfFalse);
    body().dot = branch.outer_dot;
    return;
  }
  if (branch.with_dot == kNone) branch.with_dot = new_slot();
  code_.op(Op::WithArm);
  code_.v(branch.with_dot);
  branch.next_arm = code_.u32(0);
  body().dot = branch.with_dot;
}

void Compiler::arm_begin(const Token&, bool) {
  branch_else();
}

void Compiler::branch_else() {
  Construct& branch = constructs_.back();
  branch.end_jumps.push_back(emit_jump(Op::Jump));
  patch_here(branch.next_arm);
  branch.next_arm = kNone;
  body().dot = branch.outer_dot;
}

void Compiler::branch_end() {
  Construct& branch = constructs_.back();
  if (branch.next_arm != kNone) patch_here(branch.next_arm);
  for (std::uint32_t jump : branch.end_jumps) patch_here(jump);
  const Level level = leave_level();
  emit_unset(level.first_slot, level.high);
  body().dot = branch.outer_dot;
  constructs_.pop();
}

void Compiler::range_begin(const Token& left_delim, const Token&) {
  emit_step(left_delim.pos);
  enter_level();
  Construct& range = open_construct(true);
  range.outer_dot = body().dot;
  range.range_pos = static_cast<std::uint32_t>(left_delim.pos);
}

// The range's pipeline has left its value: check it, bind the variables to
// it (as the else branch sees them), and start the passes.
void Compiler::range_pipeline_end(const Pipe& pipe) {
  Construct& range = constructs_.back();
  emit_pos(Op::RangeCheck, pipe.last_command);
  range.decls = pipe.decls;
  for (std::size_t i = 0; i < pipe.decls.count; ++i) {
    const Token& variable = pipe.decls.variables[i];
    if (pipe.decls.is_assign) {
      range.decl_links[i] = lookup(variable.text);
      emit_pos(Op::AssignVar, variable.pos);
      emit_link(range.decl_links[i]);
      declare(variable.text);
    } else {
      range.decl_slots[i] = declare(variable.text);
      code_.op(Op::BindSlot);
      code_.v(range.decl_slots[i]);
    }
  }
  range.state = new_slot();
  new_slot();  // the position of the next pass
  range.range_dot = new_slot();
  code_.op(Op::RangeStart);
  code_.v(range.state);
  range.empty_jump = code_.u32(0);
}

// Each pass: the next element becomes the dot, and the range's variables
// get the position and the element.
void Compiler::range_body() {
  Construct& range = constructs_.back();
  range.next_at = code_.offset();
  emit_pos(Op::RangeNext, range.range_pos);
  code_.v(range.state);
  code_.v(range.range_dot);
  code_.u8(static_cast<std::uint8_t>(range.decls.count));
  range.done_jump = code_.u32(0);
  for (std::size_t i = 0; i < range.decls.count; ++i) {
    const Token& variable = range.decls.variables[i];
    if (range.decls.is_assign) {
      emit_pos(Op::AssignVar, variable.pos);
      emit_link(range.decl_links[i]);
    } else {
      code_.op(Op::BindSlot);
      code_.v(range.decl_slots[i]);
    }
    code_.op(Op::Pop);
  }
  range.body_first_slot = body().next_slot;
  body().dot = range.range_dot;
}

// Where a pass ends (normally or by {{continue}}) and where {{break}}
// leaves: the pass's own variables go.
void Compiler::emit_range_landings(Construct& range) {
  const std::uint32_t high = levels_.back().high;
  for (std::uint32_t jump : range.continues) patch_here(jump);
  emit_unset(range.body_first_slot, high);
  code_.op(Op::Jump);
  code_.u32(range.next_at);
  if (!range.breaks.empty()) {
    for (std::uint32_t jump : range.breaks) patch_here(jump);
    emit_unset(range.body_first_slot, high);
    range.done_jumps.push_back(emit_jump(Op::Jump));
  }
}

void Compiler::range_else() {
  Construct& range = constructs_.back();
  emit_range_landings(range);
  patch_here(range.empty_jump);
  range.empty_jump = kNone;
  range.in_else = true;
  body().dot = range.outer_dot;
}

void Compiler::range_end() {
  Construct& range = constructs_.back();
  if (!range.in_else) emit_range_landings(range);
  patch_here(range.done_jump);
  for (std::uint32_t jump : range.done_jumps) patch_here(jump);
  if (range.empty_jump != kNone) patch_here(range.empty_jump);
  const Level level = leave_level();
  emit_unset(level.first_slot, level.high);
  body().dot = range.outer_dot;
  constructs_.pop();
}

void Compiler::call_begin(const Token& left_delim, const std::string& name) {
  call_pos_ = static_cast<std::uint32_t>(left_delim.pos);
  call_name_ = name;
}

void Compiler::call_end(bool has_pipe) {
  if (!has_pipe) code_.op(Op::PushNil);
  emit_pos(Op::Call, call_pos_);
  calls_.push_back(CallSite{code_.u32(kNone), call_name_});
}

void Compiler::loop_control(const Token& left_delim, bool is_break) {
  emit_step(left_delim.pos);
  const std::size_t loop = innermost_loop();
  if (loop == kNoLoop) return;
  Construct& range = constructs_[loop];
  (is_break ? range.breaks : range.continues).push_back(emit_jump(Op::Jump));
}

std::size_t Compiler::innermost_loop() const {
  if (constructs_.empty()) return kNoLoop;
  const Construct& inner = constructs_.back();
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

// ---- pipelines ----

void Compiler::pipeline_begin(PipeContext context, const Declarations& decls) {
  Pipe& pipe = pipes_.push();
  pipe.context = context;
  pipe.decls = decls;
  pipe.last_command = 0;
}

void Compiler::pipeline_end() {
  const Pipe& pipe = pipes_.back();
  last_command_pos_ = pipe.last_command;
  last_declares_ = pipe.decls.count > 0;
  if (pipe.context == PipeContext::Range) {
    range_pipeline_end(pipe);
  } else {
    emit_bindings(pipe.decls);
  }
  pipes_.pop();
}

void Compiler::command_begin(std::size_t pos, bool has_final) {
  Command& command = pipes_.back().command;
  command.form = Form::Start;
  command.has_final = has_final;
  command.pos = static_cast<std::uint32_t>(pos);
  command.args = 0;
  command.simple_text = kNone;
  command.decided = decided_.size();
}

// One more argument of the command: a command whose first operand is not a
// function fails here, before any argument runs.
void Compiler::before_argument(Command& command) {
  ++command.args;
  switch (command.form) {
    case Form::Simple:
      emit_pos(Op::FailNotFunction, command.pos);
      command.form = Form::Failed;
      return;
    case Form::Paren:
      code_.patch_u8(command.guard, 1);
      command.form = Form::Failed;
      return;
    case Form::AndOr:
      if (command.args >= 2) emit_and_or_test(command);
      return;
    default:
      return;
  }
}

void Compiler::operand(const Operand& operand) {
  Command& command = pipes_.back().command;
  if (command.form != Form::Start) {
    before_argument(command);
    if (command.form == Form::Chain) {
      emit_method_arg(operand, command.args - 1);
      return;
    }
    emit_value(operand);
    if (operand.type != Operand::Type::String) {  // a text constant is a format
      emit_format_check(command, command.args - 1, operand.token.pos, format_arg(operand));
    }
    return;
  }
  const std::size_t pos = operand.token.pos;
  switch (operand.type) {
    case Operand::Type::Field:
      keep_chain(command, emit_chain(Op::Steps, pos, body().dot + 1, operand.steps,
                                     operand.step_count, command.has_final));
      command.form = Form::Chain;
      return;
    case Operand::Type::Variable:
    case Operand::Type::Identifier:
      if (operand.step_count > 0) {
        Operand receiver = operand;
        receiver.step_count = 0;
        emit_value(receiver);
        keep_chain(command, emit_chain(Op::Steps, pos, kFromStack, operand.steps,
                                       operand.step_count, command.has_final));
        command.form = Form::Chain;
        return;
      }
      if (operand.type == Operand::Type::Identifier) {
        command.fn = operand.fn;
        const bool lazy = operand.fn == Builtin::And || operand.fn == Builtin::Or;
        command.form = lazy ? Form::AndOr : Form::Call;
        return;
      }
      break;
    default:
      break;
  }
  command.form = Form::Simple;
  command.simple = operand;
  if (operand.type == Operand::Type::String) {
    const char* begin = set_.text.data();
    const bool in_template =
        operand.text.data() >= begin && operand.text.data() <= begin + set_.text.size();
    if (!in_template) command.simple_text = pooled(operand.text);
  }
}

void Compiler::paren_begin(const Token& paren, bool first) {
  Command& command = pipes_.back().command;
  if (first) {
    emit_pos(Op::Guard, paren.pos);
    command.guard = code_.offset();
    code_.u8(0);
    command.form = Form::Paren;
    parens_.push_back(Paren{static_cast<std::uint32_t>(paren.pos), true, 0});
    return;
  }
  before_argument(command);
  parens_.push_back(Paren{static_cast<std::uint32_t>(paren.pos), false, command.args - 1});
}

void Compiler::paren_end(std::string_view steps, std::size_t count) {
  const Paren paren = parens_.back();
  parens_.pop_back();
  Command& command = pipes_.back().command;
  if (paren.first) {
    if (count > 0) {
      keep_chain(command,
                 emit_chain(Op::Steps, paren.pos, kFromStack, steps, count, command.has_final));
      command.form = Form::Chain;
    }
    return;
  }
  if (count > 0) emit_chain(Op::Fields, paren.pos, kFromStack, steps, count, false);
  if (command.form == Form::Chain) {
    emit_pos(Op::ArgCheck, paren.pos);
    code_.v(paren.arg);
  }
  emit_format_check(command, paren.arg, paren.pos, FormatArg::Value);
}

void Compiler::command_end() {
  Pipe& pipe = pipes_.back();
  Command& command = pipe.command;
  switch (command.form) {
    case Form::Simple:
      if (command.has_final) {
        emit_pos(Op::FailNotFunction, command.pos);
      } else {
        emit_simple(command);
      }
      break;
    case Form::Paren:
      if (command.has_final) code_.patch_u8(command.guard, 1);
      break;
    case Form::Chain:
      if (command.args > 0 || command.has_final) {
        code_.patch(command.steps_call, static_cast<std::uint32_t>(command.args));
        emit_pos(Op::CallMethod, command.pos);
        code_.v(command.args);
        code_.u8(command.has_final ? 1 : 0);
        patch_here(command.steps_skip);
      } else if (command.steps_end == code_.offset()) {
        make_fields(command);
        last_chain_ = command.steps_at;
        last_chain_end_ = code_.offset();
      } else {
        patch_here(command.steps_skip);
      }
      break;
    case Form::Call:
      emit_pos(Op::CallBuiltin, command.pos);
      code_.u8(static_cast<std::uint8_t>(command.fn));
      code_.v(command.args);
      code_.u8(command.has_final ? 1 : 0);
      break;
    case Form::AndOr:
      if (command.args == 0 && !command.has_final) {
        emit_pos(Op::FailNoArgs, command.pos);
      } else if (command.has_final && command.args > 0) {
        emit_and_or_test(command);
      }
      for (std::size_t i = command.decided; i < decided_.size(); ++i) patch_here(decided_[i]);
      decided_.resize(command.decided);
      break;
    case Form::Start:
    case Form::Failed:
      break;
  }
  pipe.last_command = command.pos;
}

}  // namespace tmpl::detail

namespace tmpl::detail {

base::Result<std::shared_ptr<const TemplateSet>> build_template_set(std::string name,
                                                                    std::string text,
                                                                    const LoadWay& way) {
  if (text.size() > kMaxTemplateBytes) {
    return base::Error{"template: " + name + ":1: template too large: more than " +
                       std::to_string(kMaxTemplateBytes) + " bytes"};
  }
  auto set = std::make_shared<TemplateSet>();
  set->name = std::move(name);
  set->text = std::move(text);
  Compiler compiler(*set);
  Parser<Compiler> parser(set->name, set->text, compiler);
  parser.read_actions(way.reading);
  const std::unique_ptr<SecondPart> second = start_second_part(*set, compiler, parser, way);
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
