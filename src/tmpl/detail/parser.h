// Reads a template: its text and actions, the control structures around
// them, and the pipelines inside. Parsing checks what can be known before
// rendering: the syntax, every variable read was declared or assigned earlier
// in scope, every function is a built-in one, {{break}} and {{continue}}
// stand inside a {{range}}, {{define}} stands at the top level, and no name
// gets two non-empty definitions.
//
// The parser keeps no tree. It reports what it reads, in order, to a
// backend: the compiler (compiler.h) turns it into code, the writer
// (writer.h) into the canonical text of what was read. Nothing recurses:
// nested constructs and parenthesised pipelines live on explicit stacks, so
// no input can exhaust the machine stack, whatever `ulimit -s` allows.
//
// A backend has these methods, called in the order of the text:
//
//   definition_begin()                   the main template starts
//   define_begin(keyword, name)          {{define "name"}} or the body of a {{block}}
//   definition_end(name, pos, choice)    a body ends (the main one last, at the end
//                                        of the text); `choice` says whether it counts
//   text(token)                          text outside actions
//   action_begin(left_delim)             an action of a pipeline alone, {{pipeline}},
//   action_end()                         around its pipeline
//   print_chain(left_delim, operand)     an action that only prints the dot, a
//                                        variable or a field chain: the same as
//                                        action_begin, pipeline_begin(Command, {}),
//                                        command_begin, operand, command_end,
//                                        pipeline_end, action_end (a backend without
//                                        it is told that sequence instead)
//   branch_begin(left_delim, keyword, is_with)   {{if or {{with, before its pipeline
//   arm_begin(keyword, is_with)          {{else if or {{else with, before its pipeline
//   arm_body(is_with)                    after the pipeline of an if, with or else arm
//   branch_else()                        {{else}} of an if or with
//   branch_end()                         its {{end}}
//   range_begin(left_delim, keyword)     {{range, before its pipeline
//   range_body()                         after it
//   range_else(), range_end()            its {{else}} and {{end}}
//   call_begin(left_delim, name)         {{template "name" or {{block "name"
//   call_end(has_pipe)                   after its pipeline, if any
//   loop_control(left_delim, is_break)   {{break}} or {{continue}}
//   variable_visible(name) -> bool       for the load check of a variable read
//   finish()                             the whole text was read without failure
//
// and for pipelines, nested as they are written:
//
//   pipeline_begin(context, decls)       a pipeline and the variables it declares
//   pipeline_end()
//   command_begin(pos, has_final)        a command (has_final: after a pipe sign)
//   command_end()
//   operand(operand)                     an operand of the command
//   paren_begin(paren, first)            a parenthesised pipeline as an operand
//                                        (first: the command's first operand)
//   paren_end(steps, count)              its end, with the field names after it
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "tmpl/detail/action_scanner.h"
#include "tmpl/detail/builtins.h"
#include "tmpl/detail/lexer.h"
#include "tmpl/detail/literal.h"
#include "tmpl/detail/operand.h"

namespace tmpl::detail {

// Constructs (if, with, range, block, parentheses) may nest this deep.
inline constexpr int kMaxNesting = 10000;

// What a pipeline is read for; the name is the one that error texts use.
enum class PipeContext : std::uint8_t {
  Command,
  If,
  With,
  Range,
  TemplateClause,
  BlockClause,
  Parenthesized,
};
std::string_view context_name(PipeContext context);

// The variables a pipeline declares (:=) or assigns (=).
struct Declarations {
  std::array<Token, 2> variables;
  std::size_t count = 0;
  bool is_assign = false;
};

// How a definition body fits with an earlier one of the same name: an empty
// body (white space only) neither conflicts with nor replaces another.
enum class DefinitionChoice : std::uint8_t { New, Replaces, Ignored };

// How actions are read: those of a lone term in one scan of their text
// (action_scanner.h; always, outside tests), or every one token by token.
// Both ways must load the same template, and fail with the same text;
// tests compare them.
enum class ActionReading : std::uint8_t { OneScan, TokenByToken };

template <class Backend>
class Parser {
 public:
  Parser(std::string_view name, std::string_view text, Backend& backend)
      : name_(name), text_(text), lexer_(text), backend_(backend) {}

  // Reads the whole template. Errors read "template: NAME:LINE: description".
  base::Status parse_template();

  // Read one element again, without the load checks (it loaded before):
  // the operand or command starting at `pos` inside an action, or the
  // action opening at `pos` up to its keyword's pipeline.
  void reread_operand(std::size_t pos);
  void reread_command(std::size_t pos);
  void reread_action(std::size_t pos);

  // The byte offset reached so far.
  std::size_t position() const { return lexer_.position(); }
  // Where the first failure was found: the byte offset of the token its
  // error text names the line of (0 when nothing failed).
  std::size_t failure_position() const { return failure_pos_; }

  void read_actions(ActionReading way) { action_reading_ = way; }

 private:
  // An open construct: the main template, a definition or block body, an if
  // or with (all its arms), a range.
  struct Open {
    enum class Kind : std::uint8_t { Main, Define, Block, Branch, Range } kind = Kind::Main;
    Token keyword;
    std::string name;          // Define, Block
    bool is_with = false;      // Branch: the arm being read
    bool in_else = false;      // Branch, Range: after {{else}}
    bool only_space = true;    // Main, Define, Block: nothing but white-space text so far
    int outer_loop_depth = 0;  // Block: the loop depth around it
    std::size_t body = 0;      // the innermost Main, Define or Block around it (itself for those)
  };
  // Opens a construct of `kind` on top of the others.
  Open& open_construct(typename Open::Kind kind);

  // A pipeline being read; parenthesised ones stack above their command.
  struct PipeFrame {
    PipeContext context = PipeContext::Command;
    TokenKind end_kind = TokenKind::RightDelim;
    std::size_t commands = 0;
    bool after_pipe_sign = false;
    bool in_command = false;
    std::size_t operands = 0;  // of the command being read
    std::size_t bad_stage = 0;
    std::size_t bad_stage_pos = 0;
  };

  enum class Stop : std::uint8_t { AtPipelineEnd, AfterOperand, AfterCommand };
  void reread_in_command(std::size_t pos, Stop stop);

  // Tokens: the next one, a look at it (valid until the next call), and
  // giving one or two back.
  Token next() {
    if (pending_count_ > 0) return pending_[--pending_count_];
    return lex();
  }
  const Token& peek() {
    if (pending_count_ == 0) {
      pending_[0] = lex();
      pending_count_ = 1;
    }
    return pending_[pending_count_ - 1];
  }
  void backup(const Token& token) { pending_[pending_count_++] = token; }
  Token lex() {
    Token token = lexer_.next();
    if (token.kind == TokenKind::Error) [[unlikely]]
      fail(token.pos, std::string(token.text));
    return token;
  }

  // Errors: the first one recorded wins.
  bool fail(std::size_t pos, std::string description);
  bool unexpected(const Token& token, std::string_view context);
  bool missing_value(const Token& token, PipeContext context);
  static std::string describe(const Token& token);
  bool enter_nesting(std::size_t pos);

  // Statements.
  bool parse_action(const Token& left_delim);
  bool parse_end(const Token& keyword);
  bool end_construct(const Token& keyword);
  bool parse_else(const Token& keyword);
  bool parse_define(const Token& keyword);
  void begin_define(const Token& keyword, std::string name);
  bool parse_branch(const Token& left_delim);
  bool begin_branch(const Token& left_delim, const Token& keyword);
  bool parse_range(const Token& left_delim);
  bool begin_range(const Token& left_delim, const Token& keyword);
  bool parse_template_call(const Token& left_delim);
  bool parse_block(const Token& left_delim);
  bool parse_loop_control(const Token& left_delim);
  std::optional<std::string> parse_template_name(std::string_view context);
  bool expect_right_delim(std::string_view context);
  bool close_definition(Open& open);
  void mark_not_empty();
  DefinitionChoice choose_definition(const std::string& name, std::size_t pos, bool empty,
                                     bool is_main, bool& failed);

  // An action of a lone term, read in one scan.
  bool take_scanned_action(const Token& left_delim);

  // Pipelines.
  bool parse_pipeline(PipeContext context, TokenKind end_kind, std::size_t max_decls,
                      Stop stop = Stop::AtPipelineEnd);
  bool parse_declarations(PipeContext context, std::size_t max_decls);
  bool run_pipelines(Stop stop);
  bool finish_pipeline(PipeFrame& frame);
  bool read_operand(PipeFrame& frame);
  bool read_term(const Token& token, Operand& operand);
  bool read_number_term(const Token& token, Operand& operand);
  bool read_text_term(const Token& token, Operand& operand);
  bool read_steps(std::string_view& steps, std::size_t& count);

  std::string_view name_;
  std::string_view text_;
  Lexer lexer_;
  Backend& backend_;
  bool checks_ = true;  // load checks: off when reading an element again
  ActionReading action_reading_ = ActionReading::OneScan;
  std::array<Token, 4> pending_{};
  std::size_t pending_count_ = 0;
  std::optional<std::string> error_;
  std::size_t failure_pos_ = 0;
  std::vector<Open> opens_;
  std::vector<PipeFrame> frames_;
  std::string literal_;  // the value of the last quoted text with escapes
  ScannedAction scanned_;
  int nesting_ = 0;
  int loop_depth_ = 0;

  struct Known {
    std::size_t pos;
    bool empty;
  };
  std::unordered_map<std::string, Known> definitions_;
};

}  // namespace tmpl::detail
