// A template as the static checks read it: for each definition body, what
// the parser reported, in order, as a list of events with variables already
// resolved to slots. The checks go over a body once for each kind of value
// it is called with, so it is kept, not walked as it is read. Events carry
// byte offsets into the template's text, which outlives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tmpl/check.h"
#include "tmpl/detail/builtins.h"
#include "tmpl/detail/literal.h"
#include "tmpl/detail/operand.h"
#include "tmpl/detail/parser.h"
#include "tmpl/detail/variable_scopes.h"

namespace tmpl::detail {

inline constexpr std::uint32_t kNoIndex = std::numeric_limits<std::uint32_t>::max();

enum class CheckEvent : std::uint8_t {
  Text,        // pos; a: length
  Action,      // {{pipeline}}: pos (its "{{"); a: span; b: visible variables
  ActionEnd,   //
  Branch,      // {{if}}, {{with}}: pos; flag: with; a: span; b: visible; c: its first slot
  Arm,         // {{else if}}, {{else with}}: pos (the if or with); flag: with; a: span; b: visible
  ArmBody,     // after an arm's condition: flag: with; a: 1 when another arm or else follows
  BranchElse,  // {{else}} of an if or with: a: span; b: visible
  BranchEnd,   // a, b: its slots [a, b) (unset again, as they were before it); c: span
  Range,       // {{range}}: pos; a: span; b: visible; c: its first slot
  RangeBody,   // a: first slot of the body; [b, c): slots in CheckedTemplate::assigned
  RangeElse,   // a: span; b: visible
  RangeEnd,    // a, b: its slots [a, b) (unset again); c: span
  Call,     // {{template}}, {{block}}: pos; a: call in CheckedTemplate::calls; b: span; c: visible
  CallEnd,  // flag: 1 with a value
  LoopControl,  // {{break}}, {{continue}}: pos; flag: 1 for break; a: span; b: visible
  Pipeline,     // flag: its PipeContext; [a, a + b): its declarations in CheckedTemplate::decls
  PipelineEnd,  //
  Command,      // pos; flag: 1 with a piped value; a: operands (parenthesised ones included)
  CommandEnd,   //
  Operand,      // a: the operand in CheckedTemplate::operands
  Paren,        // pos (the "("); flag: 1 when it is the command's first operand
  ParenEnd,     // the names written after it: a: offset; b: length; c: count
};

struct CheckStep {
  CheckEvent kind;
  std::uint8_t flag = 0;
  std::uint32_t pos = 0;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t c = 0;
};

// An operand other than a parenthesised pipeline.
struct CheckOperand {
  Operand::Type type = Operand::Type::Dot;
  bool bool_value = false;
  Builtin fn = Builtin::And;
  std::uint32_t pos = 0;
  std::uint32_t length = 0;  // of its first token
  // The names written after the term (a Field's own names included): ".A.B".
  std::uint32_t steps_at = 0;
  std::uint32_t steps_length = 0;
  std::uint32_t step_count = 0;
  std::uint32_t link = VariableScopes::kNone;  // Variable: the chain of its values (value_link())
  std::uint32_t text_at = 0;                   // String: its value in CheckedTemplate::strings
  std::uint32_t text_length = 0;
  NumberLiteral number;
};

// A variable that a pipeline declares (:=) or assigns (=).
struct CheckDecl {
  std::uint32_t pos = 0;
  std::uint32_t length = 0;
  bool is_assign = false;
  // :=, the variable's link; =, the chain of values of the name before this
  // pipeline (kNone: none of its declarations can hold a value).
  std::uint32_t link = VariableScopes::kNone;
};

// Where an action stands: [begin, end) from its "{{" to just past its "}}".
struct CheckSpan {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
};

struct CheckBody {
  std::string name;
  bool is_main = false;
  bool is_block = false;
  bool kept = false;  // what calls of its name run (the main template: rendering)
  std::uint32_t name_pos = 0;
  std::uint32_t action = 0;  // its {{define}} or {{block}} action's "{{"
  // The bytes of its body, from the end of that action to the "{{" of its
  // {{end}} (the main template: all of the text), and the end of {{end}}.
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::uint32_t end_action_end = 0;
  bool has_statements = false;  // any text or action
  std::uint32_t slots = 0;
  std::vector<CheckStep> steps;
};

// A variable declared with :=, for the check that it is read and for the
// variables the analysis lists.
struct CheckVariable {
  std::uint32_t pos = 0;
  std::uint32_t length = 0;
  std::uint32_t link = 0;
  std::uint32_t body = 0;
};

struct CheckedTemplate {
  std::string_view name;
  std::string_view text;
  std::vector<CheckBody> bodies;  // the main template first
  std::vector<CheckOperand> operands;
  std::vector<CheckDecl> decls;
  std::vector<CheckSpan> spans;
  std::vector<CallInfo> calls;  // in text order
  std::string strings;
  std::vector<std::uint32_t> assigned;  // see CheckEvent::RangeBody
  std::vector<CheckVariable> variables;
  std::vector<bool> read;               // per link: some reference's chain holds it
  std::vector<std::uint32_t> link_pos;  // per link: where its declaration stands
  VariableScopes scopes;
  // The body that a call of each name runs.
  std::unordered_map<std::string, std::uint32_t> kept;
};

}  // namespace tmpl::detail
