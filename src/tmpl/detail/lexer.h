// Splits a template into tokens, one at a time. Text outside actions comes
// out as Text tokens (with the white space that trim markers remove already
// cut off); comments produce nothing. Every token carries its byte offset.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tmpl/detail/token.h"

namespace tmpl::detail {

class Lexer {
 public:
  explicit Lexer(std::string_view input) : input_(input) {}
  // Starts at byte `start` of `input`, inside an action when `in_action`
  // (for reading one element of a template again).
  Lexer(std::string_view input, std::size_t start, bool in_action)
      : input_(input), pos_(start), in_action_(in_action), action_start_(start) {}

  // The next token. After an Error or EndOfInput token, every further call
  // returns that same token again. Most tokens are inside actions: those
  // take the short way.
  Token next() {
    if (in_action_ && !finished_) return lex_in_action();
    return next_outside_action();
  }

  // The byte offset reached so far.
  std::size_t position() const { return pos_; }

  // An action that is only a term (the dot, a field or a variable) and the
  // field names right after it, up to its closing delimiter: most actions
  // of a configuration template. scan_print_chain() looks for one where the
  // next token would start, without moving; end_action() then moves past
  // its delimiter, as next() would have.
  struct PrintChain {
    Token term;              // Dot, Field or Variable
    std::string_view steps;  // ".A.B" after the term
    std::size_t step_count = 0;
    std::size_t end = 0;   // just past the closing delimiter
    bool trimmed = false;  // the delimiter was " -}}"
  };
  std::optional<PrintChain> scan_print_chain() const;
  void end_action(const PrintChain& chain) {
    pos_ = chain.end;
    in_action_ = false;
    trim_next_text_ = chain.trimmed;
  }

 private:
  Token next_outside_action();
  void lex_text(Token& token);
  bool lex_left_delim(Token& token);
  void skip_comment(std::size_t delim_pos);
  Token lex_in_action();
  Token lex_number(bool space_before);
  Token lex_quoted(char quote, TokenKind kind, const char* unterminated, bool space_before);
  Token lex_raw_string(bool space_before);
  Token lex_word(bool space_before);
  Token lex_unrecognized(bool space_before);

  // The token of bytes [start, pos_), or [start, end).
  Token make(TokenKind kind, std::size_t start, bool space_before = false) const;
  Token token(TokenKind kind, std::size_t start, std::size_t end, bool space_before = false) const;
  // Writes the token of bytes [start, end) into `token`, field by field.
  void set(Token& token, TokenKind kind, std::size_t start, std::size_t end) const;
  Token fail(std::size_t pos, std::string description);
  bool at(std::size_t pos, std::string_view s) const { return input_.substr(pos).starts_with(s); }
  char peek_at(std::size_t pos) const { return pos < input_.size() ? input_[pos] : '\0'; }
  std::size_t skip_word_chars(std::size_t pos) const;

  std::string_view input_;
  std::size_t pos_ = 0;
  bool in_action_ = false;
  bool trim_next_text_ = false;  // the last action ended with a trim marker
  std::size_t action_start_ = 0;
  bool finished_ = false;
  Token last_;
  std::string error_;
};

// Blank, tab, carriage return or line feed: the white space of actions and
// of trim markers.
inline bool is_template_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace tmpl::detail
