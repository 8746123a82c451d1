// A parser backend for the static checks: it keeps what the parser reports
// as a CheckedTemplate (check_ir.h), a list of events per definition body
// with variables resolved to their slots by the rules of the load check, and
// where each action stands. check_pass.h then follows the kinds of values
// through those events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tmpl/detail/check_ir.h"
#include "tmpl/detail/parser.h"

namespace tmpl::detail {

// The flag of a CallEnd step whose call was not read to its end (the
// template failed to load there): nothing is called.
inline constexpr std::uint8_t kUnfinishedCall = 2;

class Checker {
 public:
  // Records into `out`, whose name and text must stay as they are.
  explicit Checker(CheckedTemplate& out);

  // Parser events.
  void definition_begin();
  void define_begin(const Token& keyword, const std::string& name);
  void definition_end(const std::string& name, std::size_t pos, DefinitionChoice choice);
  void text(const Token& token);
  void action_begin(const Token& left_delim);
  void action_end();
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
  void finish() {}

  void pipeline_begin(PipeContext context, const Declarations& decls);
  void pipeline_end();
  void command_begin(std::size_t pos, bool has_final);
  void command_end();
  void operand(const Operand& operand);
  void paren_begin(const Token& paren, bool first);
  void paren_end(std::string_view steps, std::size_t count);

  // After a failed parse: ends whatever was open where it failed, so that
  // the events read so far make whole bodies.
  void close_open();

 private:
  // A construct being read.
  struct Construct {
    std::uint32_t body = 0;  // the body it stands in
    bool is_range = false;
    bool in_body = false;  // range: its passes' body has begun
    bool in_else = false;
    std::uint32_t loop = kNoIndex;        // the innermost range whose passes run it
    std::uint32_t arm_body = kNoIndex;    // the ArmBody step of the latest arm
    std::uint32_t range_body = kNoIndex;  // the RangeBody step, until its slots are kept
    std::uint32_t body_first_slot = 0;
    std::vector<std::uint32_t> assigned;  // slots outside its body that its body assigns
  };
  // A pipeline being read.
  struct Pipe {
    PipeContext context;
    Declarations decls;
    std::uint32_t first_decl;
  };
  struct Command {
    std::uint32_t step;
    std::uint32_t operands = 0;
  };
  // What is open, innermost last, for close_open(): bodies and constructs,
  // and within an action its pipelines, commands and parentheses.
  struct Open {
    enum class Type : std::uint8_t { Body, Construct } type;
    std::uint32_t index;
  };
  enum class Opened : std::uint8_t { Pipe, Command, Paren };
  // The statement whose pipeline is being read.
  enum class Pending : std::uint8_t { None, Action, Condition, Range, Call };

  CheckBody& body() { return out_.bodies[bodies_.back()]; }
  void add(CheckStep step) { body().steps.push_back(step); }
  std::uint32_t last_step() const {
    return static_cast<std::uint32_t>(out_.bodies[bodies_.back()].steps.size() - 1);
  }
  void statement() { body().has_statements = true; }
  // The span of the action whose "{{" is at `left`, or of the next action
  // after the last one when `left` is unknown.
  std::uint32_t span_at(std::size_t left);
  std::uint32_t next_span();
  std::uint32_t visible() const { return out_.scopes.visible(); }
  void begin_body(std::uint32_t index);
  void note_link(std::uint32_t pos);
  void open_construct(bool is_range);
  void close_construct();
  void keep_assigned(Construct& range);
  void bind(const Pipe& pipe);
  void assigned(std::uint32_t link, bool by_range);
  void mark_read(std::uint32_t link);
  std::uint32_t name_literal(std::size_t from) const;

  CheckedTemplate& out_;
  VariableScopes& scopes_;
  std::vector<std::uint32_t> bodies_;  // open bodies
  std::vector<Construct> constructs_;
  std::vector<Pipe> pipes_;
  std::vector<Command> commands_;
  std::vector<Open> open_;
  std::vector<Opened> opened_;
  Pending pending_ = Pending::None;
  std::size_t last_span_end_ = 0;
};

// Reads `out.text` as a template called `out.name` into `out`. Errors are
// the load's: "template: NAME:LINE: description", with `failure_at` set to
// the offending token's offset; what was read up to there stays in `out`,
// closed.
base::Status read_for_checks(CheckedTemplate& out, std::size_t& failure_at);

}  // namespace tmpl::detail
