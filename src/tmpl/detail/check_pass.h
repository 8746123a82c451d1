// One pass of the static checks over one definition body, for one kind of
// dot: it goes through the body's events as the evaluator would go through
// its code, keeping for each value what it may be (check_shape.h) and for
// each variable's slot whether its declaration has run (surely, maybe, or
// not). Where rendering can fail it tells the sink whether it may, and
// whether it fails whenever it is reached.
//
// Every way through the body is followed at once: the arms of an if (and
// the way past it that takes none), a range's passes (once, with what the
// passes assign taken as unknown from the start, and the way with no pass),
// the arguments of and and or that may not run, the arguments of a method
// whose receiver may be absent. Slots written on one way are written back
// from a trail before the next, and joined where the ways meet. Nothing
// recurses on the template.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tmpl/detail/check_ir.h"
#include "tmpl/detail/check_shape.h"
#include "tmpl/detail/check_verdict.h"
#include "tmpl/detail/element.h"

namespace tmpl::detail {

// What a pass reports, and where it calls sub-templates.
class PassSink {
 public:
  struct Found {
    std::uint32_t pos = 0;
    Element::Kind element = Element::Kind::Token;
    Check check = Check::Load;
    std::string message{};
    std::string suggestion{};  // Field: the name most likely meant
    std::string hint{};        // a note at the same place
    // Whether the element may be reached in this pass: in an arm whose
    // condition cannot hold for these kinds, the body of a range over what
    // is never a list with items, it cannot.
    bool live = true;
  };
  // A visible variable as the analysis lists it.
  struct Visible {
    std::uint32_t entry;  // in VariableScopes::entries()
    Shape shape;          // what it may hold (none: not set)
  };

  virtual void found(Found finding) = 0;
  // Rendering may fail at `pos`, found by the checks of `checks` (bits of check_bit()).
  virtual void may_fail(std::uint32_t pos, std::uint32_t checks) = 0;
  // The call at `pos` runs `body` with a dot of `dot`; or, when not `live`,
  // stands where this pass cannot get.
  virtual void call(std::uint32_t pos, std::uint32_t body, const Shape& dot, bool live) = 0;

  // What an editor learns (asked for only when analysing() is true).
  virtual bool analysing() const = 0;
  virtual void action(std::uint32_t span, const Shape& dot, const std::vector<Visible>& variables,
                      bool more) = 0;
  virtual void name(std::uint32_t offset, std::uint32_t length, const Shape& receiver,
                    const Shape& yields) = 0;

 protected:
  ~PassSink() = default;
};

class CheckPass {
 public:
  CheckPass(const CheckedTemplate& tmpl, const CheckBody& body, const Shape& dot, PassSink& sink);
  void run();

 private:
  enum class Defined : std::uint8_t { Unset, Set, Maybe };
  struct SlotState {
    Defined defined = Defined::Unset;
    Shape shape;
  };
  using Capture = std::vector<std::pair<std::uint32_t, SlotState>>;

  struct Construct {
    bool is_range = false;
    Shape outer_dot;
    std::size_t mark = 0;      // the trail where it began
    std::size_t arm_mark = 0;  // if: after the current arm's condition; range: before its passes
    std::vector<Capture> paths;
    std::uint32_t visible = 0;     // the variables visible where it began
    std::uint32_t first_slot = 0;  // its own slots, and those within it, from here on
    std::uint32_t loop = kNoIndex;
    bool dead = false;  // what is being read cannot be reached (see dead_)
    // if, with
    bool has_else = false;
    bool arm_reachable = true;
    bool rest_reachable = true;  // the conditions so far may all be false
    // range
    Shape over;
    std::uint32_t first_decl = 0;
    std::uint32_t decl_count = 0;
    bool in_body = false;
    bool in_else = false;
    bool may_run = true;
    bool may_skip = true;
    std::vector<Capture> breaks;  // where break and continue leave its passes
  };

  enum class Form : std::uint8_t { Start, Simple, Paren, Chain, Call, AndOr, Failed };
  struct Command {
    Form form = Form::Start;
    std::uint32_t pos = 0;
    bool has_final = false;
    std::uint32_t operands = 0;
    std::uint32_t seen = 0;
    Shape value;  // Simple, Paren: the operand's; Chain not called: the chain's
    bool is_nil = false;
    Builtin fn = Builtin::And;
    std::vector<Shape> args;
    std::vector<std::uint32_t> arg_pos;
    // A chain called with arguments.
    bool called = false;
    const Method* method = nullptr;  // the method the arguments are for, when known
    bool method_unknown = false;     // or it may be a method the checks do not know
    bool reaches_call = false;
    bool may_skip = false;  // its receiver may be absent: the arguments may not run
    std::size_t skip_mark = 0;
    std::uint32_t next_param = 0;
    // and, or
    std::size_t and_mark = 0;
    std::vector<Capture> and_paths;  // the ways that end before the argument being read
    bool and_reachable = true;       // the argument being read may run
    bool dead = false;               // the arguments being read cannot run
  };
  struct Pipe {
    PipeContext context = PipeContext::Command;
    std::uint32_t first_decl = 0;
    std::uint32_t decl_count = 0;
    Shape value;  // the last command's value (never empty), none before the first
    Shape piped;  // the previous command's value, for the command being read
    std::uint32_t last_command = 0;
    Command command;
  };
  struct Paren {
    std::uint32_t pos;
    bool first;
  };
  // What a chain of names gives.
  struct Chain {
    Shape value;
    bool absent = false;  // some way met an absent value: the rest gave absent
    const Method* method = nullptr;
    bool method_unknown = false;
    bool reaches_call = false;
  };

  // A chain of names being walked: what the names so far gave, and what
  // they found.
  struct ChainWalk {
    bool called = false;    // the last name is called with the command's arguments
    std::size_t given = 0;  // the arguments it is called with
    std::uint32_t pos = 0;  // where the chain's verdict is reported
    Chain out{};
    Verdict verdict{};
    std::string suggestion{};
    std::string hint{};
  };

  // The steps, each by its kind of event (check_pass.cpp).
  void step(const CheckStep& step);
  void note_action(std::uint32_t span, std::uint32_t visible);

  // Statements (check_statements.cpp).
  void action_begin(const CheckStep& step);
  void action_end();
  void construct_begin(const CheckStep& step);
  void arm_begin(const CheckStep& step);
  void arm_body(bool is_with, bool followed);
  void branch_else(const CheckStep& step);
  void branch_end(const CheckStep& step);
  void end_arm(Construct& branch);
  void range_pipeline(Pipe& pipe);
  void range_body(const CheckStep& step);
  void range_else(const CheckStep& step);
  void range_end(const CheckStep& step);
  void finish_construct(std::uint32_t span);
  std::uint32_t current_loop() const;
  void loop_control(const CheckStep& step);
  void call_begin(const CheckStep& step);
  void call_end(std::uint8_t flag);

  // Pipelines, commands and their operands (check_commands.cpp).
  void pipeline_begin(const CheckStep& step);
  void pipeline_end();
  void command_begin(const CheckStep& step);
  void command_end();
  // What the command gives, by how its first operand turned out.
  Shape command_value(const Pipe& pipe, Command& command);
  Shape simple_value(const Command& command);
  Shape called_chain_value(const Pipe& pipe, Command& command);
  Shape and_or_value(const Pipe& pipe, Command& command);
  void operand(const CheckStep& step);
  void first_operand(const CheckOperand& operand);
  void argument(const CheckOperand& operand);
  void before_argument(Command& command);
  void take_argument(Command& command, const Shape& value, std::uint32_t pos);
  void paren_begin(const CheckStep& step);
  void paren_end(const CheckStep& step);
  void start_chain(Command& command, const Shape& from, std::uint32_t steps_at,
                   std::uint32_t steps_length, std::uint32_t count, std::uint32_t pos);
  Shape value_of(const CheckOperand& operand);
  void method_argument(Command& command, const CheckOperand& operand);
  // Whether `value` has the kind of a parameter of `param`, checked at
  // `pos`; a check that may be skipped there also lets the way succeed.
  void parameter_check(const Shape& value, Kind param, std::uint32_t pos,
                       bool may_be_skipped = false);
  Shape builtin(Command& command);

  // Chains of names (check_chain.cpp).
  Chain chain(const Shape& from, std::uint32_t steps_at, std::uint32_t steps_length,
              std::uint32_t count, std::uint32_t pos, bool called, std::size_t given);
  // One name read from each kind that `current` may have (but absent);
  // `is_called` when the command's arguments are for it.
  Shape read_name(ChainWalk& walk, const Shape& current, std::string_view name, bool is_called);
  Shape read_member(ChainWalk& walk, const Shape& record, std::string_view name, bool is_called);
  Shape read_method(ChainWalk& walk, const Method& method, bool is_called);
  void missing_member(ChainWalk& walk, const RecordType& type, std::string_view name);
  std::string dollar_hint(const RecordType& type, std::string_view name) const;
  void warn_if_always_empty(const Shape& record, std::string_view name, std::uint32_t pos);

  // Variables (check_slots.cpp).
  Shape read_variable(std::uint32_t link, std::uint32_t pos, std::uint32_t length, bool report);
  void assign(const CheckDecl& decl, const Shape& value, bool report);
  // A declared variable takes `value`, an assigned one is assigned it (with
  // `report`, an assignment that may find no variable is reported).
  void bind_one(const CheckDecl& decl, const Shape& value, bool report);
  void bind(std::uint32_t first_decl, std::uint32_t count, const Shape& value);
  std::uint32_t slot_of(std::uint32_t link) const { return tmpl_.scopes.links()[link].slot; }

  // The slots, and the ways through the body (check_slots.cpp).
  void set_slot(std::uint32_t slot, SlotState state);
  // The slots below `below` written since `mark`, as they are now.
  Capture capture(std::size_t mark, std::uint32_t below = kNoIndex);
  void undo(std::size_t mark);
  // Where the ways meet: each slot that one of them wrote holds what any
  // of them left there (and what it holds now, `with_base`).
  void merge(const std::vector<Capture>& paths, bool with_base);
  static SlotState join_states(const SlotState& a, const SlotState& b);

  // Findings (check_pass.cpp).
  // What may fail at `pos`: gathered with what came before at the same
  // place in the same statement (a variable, then a chain of its names,
  // then the parameter that takes their value), and told once it ends.
  void report(std::uint32_t pos, Element::Kind element, const Verdict& verdict,
              std::string suggestion = {}, std::string hint = {});
  void flush_reports();
  // Marks what follows as unreachable in this pass, or not, for a region
  // that `holds` one mark of dead_ or not.
  void set_dead(bool& holds, bool dead);
  void warn(std::uint32_t pos, Element::Kind element, Check check, std::string message);
  std::string_view text_at(std::uint32_t pos, std::uint32_t length) const {
    return tmpl_.text.substr(pos, length);
  }

  const CheckedTemplate& tmpl_;
  const CheckBody& body_;
  PassSink& sink_;
  Shape dot_;
  const Shape root_dot_;
  std::vector<SlotState> slots_;
  std::vector<std::pair<std::uint32_t, SlotState>> trail_;
  std::vector<std::uint32_t> seen_;   // per slot: the epoch it was last met in
  std::vector<std::uint32_t> place_;  // per slot: its place in a merge
  std::uint32_t epoch_ = 0;
  std::vector<Construct> constructs_;
  std::vector<Pipe> pipes_;
  std::vector<Paren> parens_;
  Shape paren_value_;
  Shape last_value_;
  bool last_declares_ = false;
  std::uint32_t last_command_pos_ = 0;
  std::uint32_t call_pos_ = 0;
  std::uint32_t call_ = 0;  // the call being read, in CheckedTemplate::calls
  struct Reported {
    bool live;
    Element::Kind element;
    Verdict verdict;
    std::string suggestion;
    std::string hint;
  };
  std::vector<std::pair<std::uint32_t, Reported>> reported_;
  // Regions around this point that this pass cannot reach: as its kinds
  // have it, not as data may.
  std::uint32_t dead_ = 0;
};

}  // namespace tmpl::detail
