// Splits a template into tokens, one at a time. Text outside actions comes
// out as Text tokens (with the white space that trim markers remove already
// cut off); comments produce nothing. Every token carries its byte offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

  // Moves past the closing delimiter of an action read in one scan of its
  // text (action_scanner.h), as next() would have: `end` is just past the
  // delimiter, `trimmed` when it was " -}}".
  void end_action(std::size_t end, bool trimmed) {
    pos_ = end;
    in_action_ = false;
    trim_next_text_ = trimmed;
  }

 private:
  Token next_outside_action();
  void lex_text(Token& token);
  std::size_t find_left_delim(std::size_t from) const;
  bool lex_left_delim(Token& token);
  void skip_comment(std::size_t delim_pos);
  Token lex_in_action();
  bool lex_action_end(Token& delim, bool& space);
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

// What a byte is to the lexer, looked up in a table of all bytes: a blank
// (blank, tab, carriage return or line feed: the white space of actions
// and of trim markers), a character of names (letters, digits, underscores,
// and every byte of a multi-byte UTF-8 sequence), a decimal digit.
inline constexpr std::uint8_t kBlankChar = 1;
inline constexpr std::uint8_t kWordChar = 2;
inline constexpr std::uint8_t kDigitChar = 4;
inline constexpr std::array<std::uint8_t, 256> kCharClasses = [] {
  std::array<std::uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const bool digit = byte >= '0' && byte <= '9';
    const bool word = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || digit ||
                      byte == '_' || byte >= 0x80;
    const bool blank = byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
    table[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(
        (blank ? kBlankChar : 0) | (word ? kWordChar : 0) | (digit ? kDigitChar : 0));
  }
  return table;
}();

inline bool is_template_space(char c) {
  return (kCharClasses[static_cast<unsigned char>(c)] & kBlankChar) != 0;
}

inline bool is_word_char(char c) {
  return (kCharClasses[static_cast<unsigned char>(c)] & kWordChar) != 0;
}

inline bool is_decimal_digit(char c) {
  return (kCharClasses[static_cast<unsigned char>(c)] & kDigitChar) != 0;
}

// The keyword that `word` is (true and false are Bool), or Identifier.
TokenKind word_kind(std::string_view word);

}  // namespace tmpl::detail
