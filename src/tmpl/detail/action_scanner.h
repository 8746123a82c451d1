// Most actions of a configuration template are simple: {{.Name}},
// {{range $i, $n := .List}}, {{if eq .A 1}}, {{printf "%s" .X}}, {{end}}.
// The scanner reads such an action in one pass over its text, up to its
// closing delimiter, without moving the lexer, and gives its operands as
// the parser would have read them token by token. It takes only what it
// fully understands: any other action (parentheses, raw texts, character
// constants, escapes in texts, numbers other than plain decimals, nil,
// keywords it does not know, anything that fails to read) it leaves, and
// the parser reads that one token by token.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tmpl/detail/operand.h"
#include "tmpl/detail/token.h"

namespace tmpl::detail {

struct ScannedAction {
  // Operands and commands of one pipeline beyond these are left to the
  // token by token way.
  static constexpr std::size_t kMaxOperands = 16;
  static constexpr std::size_t kMaxCommands = 8;

  enum class Form : std::uint8_t {
    Pipeline,  // {{pipeline}}
    If,        // {{if pipeline}}
    With,      // {{with pipeline}}
    Range,     // {{range pipeline}}
    ElseIf,    // {{else if pipeline}}
    ElseWith,  // {{else with pipeline}}
    Else,      // {{else}}
    End,       // {{end}}
    Template,  // {{template "name"}} or {{template "name" pipeline}}
    Define,    // {{define "name"}}
    Break,     // {{break}}
    Continue,  // {{continue}}
  };
  Form form = Form::Pipeline;
  Token keyword;  // the keyword (for ElseIf and ElseWith: the "if" or "with")
  Token name;     // Template, Define: the quoted name, which has no escapes

  // The pipeline, when the form has one. Operands are as the parser reads
  // them, except what the parser works out from their text: the function
  // of an Identifier and the value of a Number; whether a Variable is
  // declared is not checked either. Fields that do not belong to an
  // operand's type hold anything.
  bool has_pipeline = false;
  std::array<Token, 2> declared{};  // variables declared (:=) or assigned (=)
  std::uint8_t declared_count = 0;
  bool is_assign = false;
  std::array<Operand, kMaxOperands> operands{};
  std::uint8_t operand_count = 0;
  // The operands of command i end before command_ends[i].
  std::array<std::uint8_t, kMaxCommands> command_ends{};
  std::uint8_t command_count = 0;
  // Operands whose reading the parser checks: variables, functions, numbers.
  std::uint8_t checked_operands = 0;

  std::size_t end = 0;   // just past the closing delimiter
  bool trimmed = false;  // the delimiter was " -}}"
};

// Scans the action whose first token would start at byte `pos` of `text`
// (just after its opening delimiter and trim marker). True, with `action`
// filled, when it is one the scanner takes.
bool scan_action(std::string_view text, std::size_t pos, ScannedAction& action);

}  // namespace tmpl::detail
