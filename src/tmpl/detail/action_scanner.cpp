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

  bool action(const char* p);

 private:
  std::string_view view(const char* start, const char* end) const {
    return std::string_view(start, static_cast<std::size_t>(end - start));
  }
  Token token(TokenKind kind, const char* start, const char* end) const {
    Token made;
    made.kind = kind;
    made.pos = static_cast<std::uint32_t>(start - begin_);
    made.text = view(start, end);
    return made;
  }
  const char* skip_word(const char* p) const {
    while (p != end_ && is_word_char(*p)) ++p;
    return p;
  }
  bool is_digit_at(const char* p) const { return p != end_ && is_decimal_digit(*p); }

  // Skips blanks from `p` as the lexer does inside an action: true when
  // the closing delimiter follows them (the action's end is recorded);
  // false with `p` at the next token, or at the end of the text.
  bool closes(const char*& p) {
    if (p != end_ && !is_template_space(*p)) return *p == '}' && closes_here(p);
    return closes_after_blanks(p);
  }
  bool closes_here(const char* p);
  bool closes_after_blanks(const char*& p);
  bool closes_after(const char* p) { return closes(p); }
  TokenKind word(const char* p, const char*& end) const {
    end = skip_word(p);
    return word_kind(view(p, end));
  }
  bool quoted_name(const char*& p);
  bool lone_term(const char* p);
  bool pipeline(const char* p, std::size_t max_declared);
  bool declarations(const char*& p, std::size_t max_declared);
  bool commands(const char* p);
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

bool Scan::action(const char* p) {
  action_.form = ScannedAction::Form::Pipeline;
  action_.has_pipeline = false;
  if (closes(p) || p == end_) return false;  // an empty or unclosed action
  if (*p == '.' || *p == '$') {
    if (const char* after = p; lone_term(after)) return true;
    return pipeline(p, 1);
  }
  if (!is_word_char(*p) || is_decimal_digit(*p)) return pipeline(p, 1);
  const char* end = nullptr;
  const TokenKind kind = word(p, end);
  action_.keyword = token(kind, p, end);
  switch (kind) {
    case TokenKind::Identifier:
    case TokenKind::Bool:
      return pipeline(p, 1);
    case TokenKind::If:
      action_.form = ScannedAction::Form::If;
      return pipeline(end, 1);
    case TokenKind::With:
      action_.form = ScannedAction::Form::With;
      return pipeline(end, 1);
    case TokenKind::Range:
      action_.form = ScannedAction::Form::Range;
      return pipeline(end, 2);
    case TokenKind::End:
      action_.form = ScannedAction::Form::End;
      return closes_after(end);
    case TokenKind::Break:
      action_.form = ScannedAction::Form::Break;
      return closes_after(end);
    case TokenKind::Continue:
      action_.form = ScannedAction::Form::Continue;
      return closes_after(end);
    case TokenKind::Define:
      action_.form = ScannedAction::Form::Define;
      return quoted_name(end) && closes_after(end);
    case TokenKind::Template: {
      action_.form = ScannedAction::Form::Template;
      if (!quoted_name(end)) return false;
      const char* after = end;
      return closes(after) || pipeline(end, 1);
    }
    case TokenKind::Else: {
      const char* after = end;
      if (closes(after)) {
        action_.form = ScannedAction::Form::Else;
        return true;
      }
      const char* arm_end = nullptr;
      const TokenKind arm = word(after, arm_end);
      if (arm != TokenKind::If && arm != TokenKind::With) return false;
      action_.keyword = token(arm, after, arm_end);
      action_.form =
          arm == TokenKind::If ? ScannedAction::Form::ElseIf : ScannedAction::Form::ElseWith;
      return pipeline(arm_end, 1);
    }
    default:
      return false;
  }
}

// The quoted name after a keyword, a text without escapes.
bool Scan::quoted_name(const char*& p) {
  if (closes(p) || p == end_ || *p != '"') return false;
  const char* q = p + 1;
  while (q != end_ && *q != '"') {
    if (*q == '\\' || *q == '\n') return false;
    ++q;
  }
  if (q == end_) return false;
  action_.name = token(TokenKind::String, p, q + 1);
  p = q + 1;
  return true;
}

// The most common action: one field chain, variable or dot, alone.
bool Scan::lone_term(const char* p) {
  Operand& operand = action_.operands[0];
  if (!term(p, operand) || !closes(p)) return false;
  action_.has_pipeline = true;
  action_.declared_count = 0;
  action_.is_assign = false;
  action_.operand_count = 1;
  action_.command_count = 1;
  action_.command_ends[0] = 1;
  action_.checked_operands = operand.type == Operand::Type::Variable ? 1 : 0;
  return true;
}

bool Scan::pipeline(const char* p, std::size_t max_declared) {
  action_.has_pipeline = true;
  action_.declared_count = 0;
  action_.is_assign = false;
  action_.command_count = 0;
  return declarations(p, max_declared) && commands(p);
}

// `$x :=`, `$x =`, or within a range `$i, $e :=`. A variable that no sign
// follows is the first operand: nothing is taken then.
bool Scan::declarations(const char*& p, std::size_t max_declared) {
  const char* q = p;
  if (closes(q) || q == end_ || *q != '$') return true;
  std::size_t count = 0;
  for (;;) {
    const char* const name_end = skip_word(q + 1);
    const Token variable = token(TokenKind::Variable, q, name_end);
    const char* r = name_end;
    if (closes(r) || r == end_) return count == 0;
    if (*r == ',') {
      if (count + 1 >= max_declared) return false;  // too many declarations
      action_.declared[count++] = variable;
      q = r + 1;
      if (closes(q) || q == end_ || *q != '$') return false;
      continue;
    }
    const bool declare = *r == ':' && r + 1 != end_ && r[1] == '=';
    if (!declare && *r != '=') return count == 0;  // an operand; after a comma, a failure
    action_.declared[count++] = variable;
    action_.declared_count = static_cast<std::uint8_t>(count);
    action_.is_assign = !declare;
    p = r + (declare ? 2 : 1);
    return true;
  }
}

// Commands separated by "|", each of one or more operands separated by
// blanks, up to the closing delimiter.
bool Scan::commands(const char* p) {
  std::size_t first = 0;  // the first operand of the command being read
  std::size_t count = 0;
  std::size_t checked = 0;
  for (;;) {
    const bool blank = p != end_ && is_template_space(*p);
    if (closes(p)) break;
    if (p == end_) return false;
    if (*p == '|') {
      if (count == first || action_.command_count + std::size_t{1} >= ScannedAction::kMaxCommands) {
        return false;
      }
      action_.command_ends[action_.command_count++] = static_cast<std::uint8_t>(count);
      first = count;
      ++p;
      continue;
    }
    if ((count > first && !blank) || count == ScannedAction::kMaxOperands) return false;
    Operand& operand = action_.operands[count];
    if (!term(p, operand)) return false;
    ++count;
    if (operand.type == Operand::Type::Variable || operand.type == Operand::Type::Identifier ||
        operand.type == Operand::Type::Number) {
      ++checked;
    }
    if (p != end_ && !is_template_space(*p) && *p != '|' && *p != '}') return false;
  }
  if (count == first) return false;  // no command, or none after "|"
  action_.command_ends[action_.command_count++] = static_cast<std::uint8_t>(count);
  action_.operand_count = static_cast<std::uint8_t>(count);
  action_.checked_operands = static_cast<std::uint8_t>(checked);
  return true;
}

bool Scan::term(const char*& p, Operand& operand) {
  const char* const start = p;
  const char c = *p;
  if (c == '.') {
    if (is_digit_at(p + 1)) return false;  // a number
    p = skip_word(p + 1);
    if (p == start + 1) {  // the dot alone
      if (p != end_ && *p == '.') return false;
      operand.type = Operand::Type::Dot;
      operand.token = token(TokenKind::Dot, start, p);
      operand.step_count = 0;
      return true;
    }
    operand.type = Operand::Type::Field;
    operand.token = token(TokenKind::Field, start, p);
    if (!chain(p, operand)) return false;
    operand.steps = view(start, p);  // the first name too
    ++operand.step_count;
    return true;
  }
  if (c == '$') {
    p = skip_word(p + 1);
    operand.type = Operand::Type::Variable;
    operand.token = token(TokenKind::Variable, start, p);
    return chain(p, operand);
  }
  if (c == '"') {
    const char* q = p + 1;
    while (q != end_ && *q != '"') {
      if (*q == '\\' || *q == '\n') return false;
      ++q;
    }
    if (q == end_) return false;
    p = q + 1;
    operand.type = Operand::Type::String;
    operand.token = token(TokenKind::String, start, p);
    operand.text = view(start + 1, q);
    operand.step_count = 0;
    return true;
  }
  if (is_decimal_digit(c) || ((c == '-' || c == '+') && is_digit_at(p + 1))) {
    const char* q = p + 1;
    while (is_digit_at(q)) ++q;
    if (q != end_ && (is_word_char(*q) || *q == '.')) return false;  // another form of number
    p = q;
    operand.type = Operand::Type::Number;
    operand.token = token(TokenKind::Number, start, p);
    operand.step_count = 0;
    return true;
  }
  if (!is_word_char(c)) return false;
  const char* end = nullptr;
  const TokenKind kind = word(p, end);
  if (kind != TokenKind::Identifier && kind != TokenKind::Bool) return false;
  if (end != end_ && *end == '.') return false;
  p = end;
  operand.type = kind == TokenKind::Bool ? Operand::Type::Bool : Operand::Type::Identifier;
  operand.token = token(kind, start, end);
  operand.bool_value = end - start == 4;  // "true", not "false"
  operand.steps = {};
  operand.step_count = 0;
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

bool scan_action(std::string_view text, std::size_t pos, ScannedAction& action) {
  return Scan(text, action).action(text.data() + pos);
}

}  // namespace tmpl::detail
