#include "tmpl/detail/action_scanner.h"

#include "tmpl/detail/lexer.h"

namespace tmpl::detail {
namespace {

// One scan over the bytes of an action. Every reader gives up (false) at
// anything it does not take; no reader looks past the end of the text.
class Scan {
 public:
  Scan(std::string_view text, ScannedAction& action)
      : begin_(text.data()), end_(text.data() + text.size()), action_(action) {}

  bool lone_term(const char* p);

 private:
  std::string_view view(const char* start, const char* end) const {
    return std::string_view(start, static_cast<std::size_t>(end - start));
  }
  // The token of bytes [start, end), written in place field by field.
  void set_token(Token& token, TokenKind kind, const char* start, const char* end) const {
    token.kind = kind;
    token.pos = static_cast<std::uint32_t>(start - begin_);
    token.text = view(start, end);
    token.space_before = false;
  }
  const char* skip_word(const char* p) const {
    while (p != end_ && is_word_char(*p)) ++p;
    return p;
  }

  // Skips blanks from `p` as the lexer does inside an action: true when
  // the closing delimiter follows them (the action's end is recorded);
  // false with `p` at the next token, or at the end of the text.
  bool closes(const char*& p) {
    if (p != end_ && !is_template_space(*p)) return *p == '}' && closes_here(p);
    return closes_after_blanks(p);
  }
  bool closes_here(const char* p);
  bool closes_after_blanks(const char*& p);
  bool term(const char*& p, Operand& operand);
  bool chain(const char*& p, Operand& operand);

  const char* const begin_;
  const char* const end_;
  ScannedAction& action_;
};

// At "}}", untrimmed.
bool Scan::closes_here(const char* p) {
  if (end_ - p < 2 || p[1] != '}') return false;
  action_.end = static_cast<std::size_t>(p + 2 - begin_);
  action_.trimmed = false;
  return true;
}

bool Scan::closes_after_blanks(const char*& p) {
  while (p != end_ && is_template_space(*p)) {
    if (end_ - p >= 4 && p[1] == '-' && p[2] == '}' && p[3] == '}') {
      action_.end = static_cast<std::size_t>(p + 4 - begin_);
      action_.trimmed = true;
      return true;
    }
    ++p;
  }
  return p != end_ && *p == '}' && closes_here(p);
}

bool Scan::lone_term(const char* p) {
  if (closes(p) || p == end_) return false;  // an empty or unclosed action
  if (*p != '.' && *p != '$') return false;
  return term(p, action_.term) && closes(p);
}

// The dot, a field chain, or a variable with the field names after it. Of
// the operand, only what these three use is written.
bool Scan::term(const char*& p, Operand& operand) {
  const char* const start = p;
  if (*p == '$') {
    p = skip_word(p + 1);
    operand.type = Operand::Type::Variable;
    set_token(operand.token, TokenKind::Variable, start, p);
    return chain(p, operand);
  }
  if (p + 1 != end_ && is_decimal_digit(p[1])) return false;  // a number
  p = skip_word(p + 1);
  if (p == start + 1) {  // the dot alone
    if (p != end_ && *p == '.') return false;
    operand.type = Operand::Type::Dot;
    set_token(operand.token, TokenKind::Dot, start, p);
    operand.steps = {};
    operand.step_count = 0;
    return true;
  }
  operand.type = Operand::Type::Field;
  set_token(operand.token, TokenKind::Field, start, p);
  if (!chain(p, operand)) return false;
  operand.steps = view(start, p);  // the first name too
  ++operand.step_count;
  return true;
}

// Field names written right after a term: .A.B
bool Scan::chain(const char*& p, Operand& operand) {
  const char* const start = p;
  std::size_t count = 0;
  while (p != end_ && *p == '.') {
    if (p + 1 == end_ || !is_word_char(p[1]) || is_decimal_digit(p[1])) return false;
    p = skip_word(p + 1);
    ++count;
  }
  operand.steps = view(start, p);
  operand.step_count = count;
  return true;
}

}  // namespace

bool scan_lone_term(std::string_view text, std::size_t pos, ScannedAction& action) {
  return Scan(text, action).lone_term(text.data() + pos);
}

}  // namespace tmpl::detail
