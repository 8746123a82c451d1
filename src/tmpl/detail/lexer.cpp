#include "tmpl/detail/lexer.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tmpl::detail {
namespace {

constexpr std::string_view kLeftDelim = "{{";
constexpr std::string_view kRightDelim = "}}";
constexpr std::string_view kTrimmedRightDelim = "-}}";

bool is_digit_of(char c, int base) {
  switch (base) {
    case 2:
      return c == '0' || c == '1';
    case 8:
      return c >= '0' && c <= '7';
    case 16:
      return is_decimal_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    default:
      return is_decimal_digit(c);
  }
}

struct Keyword {
  std::string_view word;
  TokenKind kind;
};

// lex_word() looks here just for words of 2 to 8 bytes, so a shorter or longer keyword needs that
// check widened too. Both truth values share one kind and differ by their text.
constexpr std::array<Keyword, 13> kKeywords{{
    {"block", TokenKind::Block},
    {"break", TokenKind::Break},
    {"continue", TokenKind::Continue},
    {"define", TokenKind::Define},
    {"else", TokenKind::Else},
    {"end", TokenKind::End},
    {"if", TokenKind::If},
    {"nil", TokenKind::Nil},
    {"range", TokenKind::Range},
    {"template", TokenKind::Template},
    {"with", TokenKind::With},
    {"true", TokenKind::Bool},
    {"false", TokenKind::Bool},
}};

}  // namespace

// The token is written in place, field by field, into the one Token that
// every path returns.
Token Lexer::next_outside_action() {
  Token token;
  while (!finished_) {
    if (pos_ >= input_.size()) {
      finished_ = true;
      last_ = make(TokenKind::EndOfInput, input_.size());
      break;
    }
    if (input_[pos_] == '{' && peek_at(pos_ + 1) == '{') {
      if (lex_left_delim(token)) return token;
      continue;  // a comment was skipped, or failed
    }
    lex_text(token);
    if (!token.text.empty()) return token;
  }
  token = last_;
  return token;
}

void Lexer::lex_text(Token& token) {
  std::size_t start = pos_;
  if (trim_next_text_) {
    trim_next_text_ = false;
    while (start < input_.size() && is_template_space(input_[start])) ++start;
  }
  const std::size_t end = find_left_delim(start);
  pos_ = end;
  std::size_t text_end = end;
  if (peek_at(end + 2) == '-' && is_template_space(peek_at(end + 3))) {
    while (text_end > start && is_template_space(input_[text_end - 1])) --text_end;
  }
  set(token, TokenKind::Text, start, text_end);
}

// Where the next "{{" from `from` on starts, or the end of the text.
std::size_t Lexer::find_left_delim(std::size_t from) const {
  const char* const begin = input_.data();
  const char* const end = begin + input_.size();
  const char* p = begin + from;
  while (p != end) {
    const void* brace = std::memchr(p, '{', static_cast<std::size_t>(end - p));
    if (brace == nullptr) break;
    p = static_cast<const char*>(brace) + 1;
    if (p != end && *p == '{') return static_cast<std::size_t>(p - 1 - begin);
  }
  return input_.size();
}

// At "{{": either an action starts (true, with its token), or a comment is
// skipped whole (false; on a failure the lexer has finished).
bool Lexer::lex_left_delim(Token& token) {
  std::size_t delim = pos_;
  std::size_t after = pos_ + kLeftDelim.size();
  if (peek_at(after) == '-' && is_template_space(peek_at(after + 1))) after += 2;
  // Needed when two actions touch: in "{{a -}}{{b}} c" no text is read between them, and a flag
  // left set would eat the blank before c. It is cleared before skip_comment(), which may set it
  // again.
  trim_next_text_ = false;
  if (at(after, "/*")) {
    pos_ = after;
    skip_comment(delim);
    return false;
  }
  pos_ = after;
  in_action_ = true;
  action_start_ = delim;
  set(token, TokenKind::LeftDelim, delim, after);
  return true;
}

// Skips a comment that starts at pos_ ("/*"), up to and including the
// closing delimiter that must follow its end; a failure finishes the lexer.
void Lexer::skip_comment(std::size_t delim_pos) {
  std::size_t end = input_.find("*/", pos_ + 2);
  if (end == std::string_view::npos) {
    fail(delim_pos, "unclosed comment");
    return;
  }
  // Exactly one white space character must stand between the comment's end and "-}}", and none
  // before "}}".
  std::size_t after = end + 2;
  if (at(after, kRightDelim)) {
    pos_ = after + kRightDelim.size();
  } else if (is_template_space(peek_at(after)) && at(after + 1, kTrimmedRightDelim)) {
    pos_ = after + 1 + kTrimmedRightDelim.size();
    trim_next_text_ = true;
  } else {
    fail(end, "comment ends before closing delimiter");
  }
}

// Skips the blanks before the next token of an action (`space` tells
// whether there were any); true with `delim` set when that token closes the
// action, or when the text ends there.
bool Lexer::lex_action_end(Token& delim, bool& space) {
  space = false;
  while (pos_ < input_.size() && is_template_space(input_[pos_])) {
    if (peek_at(pos_ + 1) == '-' && at(pos_ + 1, kTrimmedRightDelim)) {
      delim = token(TokenKind::RightDelim, pos_ + 1, pos_ + 4, true);
      pos_ += 1 + kTrimmedRightDelim.size();
      in_action_ = false;
      trim_next_text_ = true;
      return true;
    }
    ++pos_;
    space = true;
  }
  if (pos_ >= input_.size()) {
    delim = fail(action_start_, "unclosed action");
    return true;
  }
  if (input_[pos_] == '}' && peek_at(pos_ + 1) == '}') {
    const std::size_t start = pos_;
    pos_ += kRightDelim.size();
    in_action_ = false;
    delim = make(TokenKind::RightDelim, start, space);
    return true;
  }
  return false;
}

Token Lexer::lex_in_action() {
  bool space = false;
  if (Token delim; lex_action_end(delim, space)) return delim;
  std::size_t start = pos_;
  char c = input_[pos_];
  switch (c) {
    case '"':
      return lex_quoted('"', TokenKind::String, "unterminated quoted string", space);
    case '\'':
      return lex_quoted('\'', TokenKind::CharConstant, "unterminated character constant", space);
    case '`':
      return lex_raw_string(space);
    case '$':
      pos_ = skip_word_chars(pos_ + 1);
      return make(TokenKind::Variable, start, space);
    case '.':
      if (is_decimal_digit(peek_at(pos_ + 1))) return lex_number(space);
      pos_ = skip_word_chars(pos_ + 1);
      return make(pos_ - start > 1 ? TokenKind::Field : TokenKind::Dot, start, space);
    case ':':
      if (peek_at(pos_ + 1) != '=') return fail(pos_, "expected :=");
      pos_ += 2;
      return make(TokenKind::Declare, start, space);
    case '=':
      ++pos_;
      return make(TokenKind::Assign, start, space);
    case ',':
      ++pos_;
      return make(TokenKind::Comma, start, space);
    case '|':
      ++pos_;
      return make(TokenKind::Pipe, start, space);
    case '(':
      ++pos_;
      return make(TokenKind::LeftParen, start, space);
    case ')':
      ++pos_;
      return make(TokenKind::RightParen, start, space);
    case '+':
    case '-':
      return lex_number(space);
    default:
      break;
  }
  if (is_decimal_digit(c)) return lex_number(space);
  if (is_word_char(c)) return lex_word(space);
  if (c == '/' && peek_at(pos_ + 1) == '*') {
    return fail(pos_, "comment must start right after the opening delimiter");
  }
  return lex_unrecognized(space);
}

// Scans the widest text that can be a number; whether it is a valid one is
// decided when the parser reads its value.
Token Lexer::lex_number(bool space_before) {
  std::size_t start = pos_;
  std::size_t p = pos_;
  if (peek_at(p) == '+' || peek_at(p) == '-') ++p;
  int base = 10;
  if (peek_at(p) == '0') {
    // A 0 without one of these letters stays in base 10. "0x1.8p3" skips its prefix, then takes
    // "1", ".8" and "p3".
    char prefix = peek_at(p + 1);
    if (prefix == 'x' || prefix == 'X') base = 16;
    if (prefix == 'o' || prefix == 'O') base = 8;
    if (prefix == 'b' || prefix == 'B') base = 2;
    if (base != 10) p += 2;
  }
  auto skip_digits = [&](int digits_base) {
    while (is_digit_of(peek_at(p), digits_base) || peek_at(p) == '_') ++p;
  };
  skip_digits(base);
  if ((base == 10 || base == 16) && peek_at(p) == '.') {
    ++p;
    skip_digits(base);
  }
  char exponent = peek_at(p);
  // 'e' is a digit in base 16, so a hex exponent is marked by 'p'; its own digits are decimal.
  if ((base == 10 && (exponent == 'e' || exponent == 'E')) ||
      (base == 16 && (exponent == 'p' || exponent == 'P'))) {
    ++p;
    if (peek_at(p) == '+' || peek_at(p) == '-') ++p;
    skip_digits(10);
  }
  bool bad = false;
  // Taking in the rest of the word lets the message quote it whole: "12ab" is named, not just
  // "12".
  if (is_word_char(peek_at(p)) || peek_at(p) == '.') {
    bad = true;
    while (is_word_char(peek_at(p)) || peek_at(p) == '.') ++p;
  }
  pos_ = p;
  std::string_view text = input_.substr(start, p - start);
  // Rejects a sign without digits, such as "+". In "0xff" the 0 of the prefix is the digit found.
  bool has_digit = false;
  for (char ch : text) has_digit = has_digit || is_decimal_digit(ch);
  if (bad || !has_digit) {
    return fail(start, "bad number syntax: \"" + std::string(text) + "\"");
  }
  return make(TokenKind::Number, start, space_before);
}

Token Lexer::lex_quoted(char quote, TokenKind kind, const char* unterminated, bool space_before) {
  std::size_t start = pos_;
  std::size_t p = pos_ + 1;
  for (;;) {
    if (p >= input_.size() || input_[p] == '\n') return fail(start, unterminated);
    // Stepping over the backslash together with the next character keeps an escaped quote from
    // ending the literal. Whether the escape is valid is not checked here, and the token keeps its
    // quotes and backslashes.
    if (input_[p] == '\\') {
      if (p + 1 >= input_.size() || input_[p + 1] == '\n') return fail(start, unterminated);
      p += 2;
      continue;
    }
    ++p;
    if (input_[p - 1] == quote) break;
  }
  pos_ = p;
  return make(kind, start, space_before);
}

Token Lexer::lex_raw_string(bool space_before) {
  std::size_t start = pos_;
  // A backslash has no meaning here and newlines are allowed; the token includes both backquotes.
  std::size_t end = input_.find('`', pos_ + 1);
  if (end == std::string_view::npos) return fail(start, "unterminated raw quoted string");
  pos_ = end + 1;
  return make(TokenKind::RawString, start, space_before);
}

TokenKind word_kind(std::string_view word) {
  if (word.size() >= 2 && word.size() <= 8) {  // the lengths of the keywords
    for (const Keyword& keyword : kKeywords) {
      if (keyword.word.size() == word.size() && keyword.word[0] == word[0] &&
          keyword.word == word) {
        return keyword.kind;
      }
    }
  }
  return TokenKind::Identifier;
}

Token Lexer::lex_word(bool space_before) {
  std::size_t start = pos_;
  pos_ = skip_word_chars(pos_);
  return make(word_kind(input_.substr(start, pos_ - start)), start, space_before);
}

Token Lexer::lex_unrecognized(bool /*space_before*/) {
  // Only ASCII gets here, as bytes from 0x80 up are word characters. '%' is shown as "U+0025 '%'",
  // a control character by its code alone.
  auto c = static_cast<unsigned char>(input_[pos_]);
  std::array<char, 32> code{};
  if (c >= 0x20 && c < 0x7f) {
    std::snprintf(code.data(), code.size(), "U+%04X '%c'", c, c);
  } else {
    std::snprintf(code.data(), code.size(), "U+%04X", c);
  }
  return fail(pos_, std::string("unrecognized character in action: ") + code.data());
}

// The token ends at pos_, so callers move pos_ past it first.
Token Lexer::make(TokenKind kind, std::size_t start, bool space_before) const {
  return token(kind, start, pos_, space_before);
}

void Lexer::set(Token& token, TokenKind kind, std::size_t start, std::size_t end) const {
  token.kind = kind;
  token.space_before = false;
  token.pos = static_cast<std::uint32_t>(start);
  // A view into the source, not a copy, so a token must not be used once the source's characters
  // are gone.
  token.text = std::string_view(input_.data() + start, end - start);
}

Token Lexer::token(TokenKind kind, std::size_t start, std::size_t end, bool space_before) const {
  Token made;
  set(made, kind, start, end);
  made.space_before = space_before;
  return made;
}

Token Lexer::fail(std::size_t pos, std::string description) {
  // The message has to be stored first: the token's text is a view of error_, so it holds only
  // while error_ is unchanged.
  error_ = std::move(description);
  finished_ = true;
  last_ = Token{TokenKind::Error, false, static_cast<std::uint32_t>(pos), error_};
  return last_;
}

// Returns `pos` itself when no word character stands there, which is how a lone '$' or '.' gets a
// text of one character.
std::size_t Lexer::skip_word_chars(std::size_t pos) const {
  while (pos < input_.size() && is_word_char(input_[pos])) ++pos;
  return pos;
}

}  // namespace tmpl::detail
