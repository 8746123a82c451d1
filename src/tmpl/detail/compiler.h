// A parser backend that compiles a template into the code of its
// TemplateSet as the parser reads it (see code.h for the instructions).
//
// Variables get slots at load time, by the scope rules of
// variable_scopes.h: a reference reads the first slot of its chain that
// holds a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "tmpl/detail/code.h"
#include "tmpl/detail/parser.h"
#include "tmpl/detail/recycled_stack.h"
#include "tmpl/detail/template_set.h"
#include "tmpl/detail/variable_scopes.h"

namespace tmpl::detail {

// The code refers to the template's bytes, and jumps to its own, by 32-bit
// offsets. No construct compiles to more than about ten bytes of code per
// byte of template (the most: field arguments of a method, " .A", at
// 10 bytes per byte), so a template may have at most this many bytes
// ("template too large: more than 268435456 bytes"), as many as a file may
// hold; the code buffer refuses to pass 4 GiB all the same.
inline constexpr std::size_t kMaxTemplateBytes = std::size_t{256} << 20;

// Whether a template of `bytes` bytes may be read; if not, the load error of
// a template called `name`.
base::Status within_template_limit(std::string_view name, std::size_t bytes);

// Builds the loaded form of the template `text` called `name`, reading its
// actions as `reading` says (tests compare the ways). Errors read
// "template: NAME:LINE: description"; when memory runs out the description
// is "out of memory".
base::Result<std::shared_ptr<const TemplateSet>> build_template_set(
    std::string name, std::string text, ActionReading reading = ActionReading::OneScan);

// A call of a sub-template, resolved by name once every definition is known.
struct CallSite {
  std::uint32_t operand;  // where the code names the definition
  std::string name;
};

class Compiler {
 public:
  // Compiles into `set`, whose name and text are filled.
  explicit Compiler(TemplateSet& set);

  // The parser's events (parser.h tells what each stands for).
  // Statements.
  void definition_begin();
  void define_begin(const Token& keyword, const std::string& name);
  void definition_end(const std::string& name, std::size_t pos, DefinitionChoice choice);
  void text(const Token& token);
  void action_begin(const Token& left_delim);
  void action_end();
  void print_chain(const Token& left_delim, const Operand& operand);
  void branch_begin(const Token& left_delim, const Token& keyword, bool is_with);
  void arm_begin(const Token& keyword, bool is_with);
  void arm_body(bool is_with);
  void branch_else();
  void branch_end();
  void range_begin(const Token& left_delim, const Token& keyword);
  void range_body();
  void range_else();
  void range_end();
  void call_begin(const Token& left_delim, const std::string& name);
  void call_end(bool has_pipe);
  void loop_control(const Token& left_delim, bool is_break);
  bool variable_visible(std::string_view name) const;
  void finish();

  // Pipelines.
  void pipeline_begin(PipeContext context, const Declarations& decls);
  void pipeline_end();
  void command_begin(std::size_t pos, bool has_final);
  void command_end();
  void operand(const Operand& operand);
  void paren_begin(const Token& paren, bool first);
  void paren_end(std::string_view steps, std::size_t count);

 private:
  // A definition body being compiled (its slots are in scopes_).
  struct Body {
    std::uint32_t entry = 0;
    std::uint32_t skip_jump = kNone;  // the Jump that leads the code around it (kNone: main)
    std::uint32_t dot = 0;            // the slot that holds the dot where code is emitted
  };

  // No range around: the enclosing loop of a construct outside every range.
  static constexpr std::size_t kNoLoop = std::numeric_limits<std::size_t>::max();
  // An if/with or a range being compiled.
  struct Construct {
    bool is_range = false;
    std::uint32_t outer_dot = 0;
    // The range that a break or continue just outside this construct
    // leaves or goes on with (an index into constructs_), or kNoLoop.
    std::size_t enclosing_loop = kNoLoop;
    // if / with
    std::vector<std::uint32_t> end_jumps;
    std::uint32_t next_arm = kNone;  // the jump of the last condition, to the next arm
    std::uint32_t with_dot = kNone;
    // range
    std::uint32_t range_pos = 0;
    std::uint32_t state = 0;
    std::uint32_t range_dot = 0;
    std::uint32_t next_at = 0;
    std::uint32_t done_jump = 0;
    std::uint32_t empty_jump = 0;
    std::uint32_t body_first_slot = 0;
    Declarations decls;
    std::uint32_t decl_slots[2] = {0, 0};  // declared variables
    std::uint32_t decl_links[2] = {0, 0};  // assigned variables
    std::vector<std::uint32_t> breaks;
    std::vector<std::uint32_t> continues;
    std::vector<std::uint32_t> done_jumps;
    bool in_else = false;

    // As a new one, keeping the room of its lists.
    void reset() {
      is_range = false;
      outer_dot = 0;
      enclosing_loop = kNoLoop;
      end_jumps.clear();
      next_arm = kNone;
      with_dot = kNone;
      range_pos = 0;
      state = 0;
      range_dot = 0;
      next_at = 0;
      done_jump = 0;
      empty_jump = 0;
      body_first_slot = 0;
      decls.count = 0;
      decls.is_assign = false;
      decl_slots[0] = decl_slots[1] = 0;
      decl_links[0] = decl_links[1] = 0;
      breaks.clear();
      continues.clear();
      done_jumps.clear();
      in_else = false;
    }
  };

  // How a command's first operand turns out.
  enum class Form : std::uint8_t {
    Start,   // nothing yet
    Simple,  // a constant, the dot or a variable: emitted at the end, unless arguments follow
    Paren,   // a parenthesised pipeline
    Chain,   // field names, maybe ending in a method called with the arguments
    Call,    // a built-in function
    AndOr,   // and / or, whose arguments decide one by one
    Failed,  // arguments to a non-function: what follows never runs
  };

  struct Command {
    Form form = Form::Start;
    bool has_final = false;
    std::uint32_t pos = 0;
    std::size_t args = 0;
    Operand simple;                     // Simple
    std::uint32_t simple_text = kNone;  // Simple string: its pooled copy, when it has one
    std::uint32_t guard = 0;            // Paren: the Guard's armed byte
    std::uint32_t steps_at = 0;         // Chain: where its Steps starts
    std::uint32_t steps_call = 0;       // Chain: the patched operands of Steps
    std::uint32_t steps_skip = 0;
    std::uint32_t steps_end = 0;  // Chain: where its Steps ends
    Builtin fn = Builtin::And;    // Call, AndOr
    std::size_t decided = 0;      // AndOr: its jumps to the end in decided_ from here
  };

  struct Pipe {
    PipeContext context;
    Declarations decls;
    std::uint32_t last_command = 0;
    Command command;
  };

  struct Paren {
    std::uint32_t pos;
    bool first;
    std::size_t arg;  // its index among the command's arguments
  };

  // Code.
  static std::uint32_t pos32(std::size_t pos) { return static_cast<std::uint32_t>(pos); }
  void emit_step(std::size_t pos) { code_.emit<Op::Step>(pos32(pos)); }
  // A jump whose target is patched later: where that target is.
  std::uint32_t emit_jump() { return code_.emit<Op::Jump>(0).field[0]; }
  std::uint32_t chain_pos(std::uint32_t at) const;
  void patch_here(std::uint32_t at) { code_.patch_u32(at, code_.offset()); }
  void emit_unset(std::uint32_t from, std::uint32_t to);
  // Field names of a chain, as instruction `op` (Fields, PrintFields, or
  // Steps for one its command may call); `receiver` is the slot plus one of
  // the value they start from, or kFromStack. Gives where the instruction
  // starts, and for Steps its call and skip operands (patched when the
  // command ends).
  static constexpr std::uint32_t kFromStack = 0;
  struct ChainCode {
    // Offsets into the code.
    std::size_t at;
    std::size_t call;
    std::size_t skip;
  };
  ChainCode emit_chain(Op op, std::size_t pos, std::uint32_t receiver, std::string_view steps,
                       std::size_t count, bool final);
  bool in_template(std::string_view text) const;
  void keep_chain(Command& command, const ChainCode& chain);
  void make_fields(const Command& command);
  void emit_value(const Operand& operand);
  void emit_load_var(std::size_t pos, std::string_view name);
  void emit_text(std::string_view text);
  void emit_simple(const Command& command);
  void emit_method_arg(const Operand& operand, std::size_t index);
  void emit_format_check(const Command& command, std::size_t arg, std::size_t pos, FormatArg form);
  void emit_and_or_test(Command& command);
  void range_pipeline_end(const Pipe& pipe);
  void emit_range_landings(Construct& range);
  void emit_bindings(const Declarations& decls);
  void before_argument(Command& command);
  std::uint32_t pooled(std::string_view text);

  // Variables and scopes.
  // Declares `name` at the current level; gives its slot.
  std::uint32_t declare(std::string_view name) { return scopes_.slot_of(scopes_.declare(name)); }
  Body& body() { return bodies_.back(); }
  void begin_body(std::uint32_t skip_jump);

  TemplateSet& set_;
  CodeBuffer& buffer_;
  CodeWriter code_;
  std::string& pool_;
  std::vector<Body> bodies_;
  VariableScopes scopes_;  // their links go to the set when it is finished
  RecycledStack<Construct> constructs_;
  // The range that a break or continue at this point belongs to, or kNoLoop.
  std::size_t innermost_loop() const;
  // Opens a construct on top of the others.
  Construct& open_construct(bool is_range);
  RecycledStack<Pipe> pipes_;
  std::vector<Paren> parens_;
  std::vector<std::uint32_t> decided_;
  std::uint32_t action_code_ = 0;
  std::uint32_t last_push_int_ = kNone;  // where the last PushInt starts
  std::uint32_t last_push_int_end_ = kNone;
  std::uint32_t last_int_pos_ = 0;
  std::uint32_t last_chain_ = kNone;  // where the last chain without a call starts
  std::uint32_t last_chain_end_ = kNone;
  std::int64_t last_int_ = 0;
  std::uint32_t last_command_pos_ = 0;
  bool last_declares_ = false;  // the last pipeline declared or assigned variables
  std::uint32_t call_pos_ = 0;
  std::string call_name_;
  std::vector<CallSite> calls_;
  std::unordered_map<std::string, std::uint32_t> definitions_;
};

}  // namespace tmpl::detail
