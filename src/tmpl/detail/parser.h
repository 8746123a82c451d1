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
#pragma once

#include <array>
#include <atomic>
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

// How actions are read: the common ones in one scan of their text
// (action_scanner.h; always, outside tests), or every one token by token.
// Both ways must load the same template, and fail with the same text;
// tests compare them.
enum class ActionReading : std::uint8_t { OneScan, TokenByToken };

// Where a template loaded in two parts changes hands (load_in_parts.h): the
// parser of the first part stops at the action where the second part
// starts, and takes in what another parser compiled from there on.
class Handover {
 public:
  // Where the second part may start at the earliest.
  virtual std::size_t earliest() const = 0;
  // Where it starts: an action's opening delimiter, or npos for nowhere.
  // Waits until that is known.
  virtual std::size_t cut() = 0;
  // The first part's parser is at cut(), with only the main template open,
  // nothing pending, and no variable but $; `only_space` says whether the
  // main template had nothing but blanks so far. True when the second part
  // was compiled and taken into the backend: `only_space` then says whether
  // the main template has nothing but blanks up to the end.
  virtual bool take_part(bool& only_space) = 0;
  // The first part's parser goes on without the second part.
  virtual void drop_part() = 0;

 protected:
  ~Handover() = default;
};

template <class Backend>
class Parser {
 public:
  Parser(std::string_view name, std::string_view text, Backend& backend)
      : name_(name), text_(text), lexer_(text), backend_(backend) {}

  // Reads the whole template. Errors read "template: NAME:LINE: description".
  base::Status parse_template();

  // Loading in two parts. The first part's parser hands over at
  // `handover.cut()`, unless forget_handover() is called before.
  void hand_over_at(Handover& handover) {
    handover_ = &handover;
    handover_pos_ = handover.earliest();
  }
  void forget_handover() {
    handover_ = nullptr;
    handover_pos_ = kNoHandover;
  }
  // The second part's parser reads from byte `from` (an action's opening
  // delimiter) to the end, which must close everything but the main
  // template; it takes no definitions. Its errors are only a reason to read
  // the part again in the first part's parser.
  base::Status parse_part(std::size_t from, const std::atomic<bool>& stop);
  // Whether the main template had nothing but blanks.
  bool main_only_space() const { return opens_.front().only_space; }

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

  bool hand_over(const Token& token);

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

  // Actions read in one scan.
  bool take_scanned_action(const Token& left_delim, bool& ok);
  bool scanned_operands(ScannedAction& action);
  bool run_scanned_action(const Token& left_delim, const ScannedAction& action);
  void run_scanned_pipeline(const ScannedAction& action, PipeContext context);

  // Pipelines.
  bool parse_pipeline(PipeContext context, TokenKind end_kind, std::size_t max_decls,
                      Stop stop = Stop::AtPipelineEnd);
  bool parse_declarations(PipeContext context, std::size_t max_decls);
  bool run_pipelines(Stop stop);
  bool finish_pipeline(PipeFrame& frame);
  bool read_operand(PipeFrame& frame);
  bool read_term(const Token& token, Operand& operand);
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
  static constexpr std::size_t kNoHandover = static_cast<std::size_t>(-1);
  Handover* handover_ = nullptr;
  std::size_t handover_pos_ = kNoHandover;
  bool part_ = false;                        // reading a second part
  const std::atomic<bool>* stop_ = nullptr;  // a second part no longer wanted

  struct Known {
    std::size_t pos;
    bool empty;
  };
  std::unordered_map<std::string, Known> definitions_;
};

}  // namespace tmpl::detail
