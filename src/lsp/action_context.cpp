/*
 * Finds what surrounds a byte offset in template text by scanning action after action from the
 * start. read_action_context hands each "{{" to an ActionScan, which returns either the action's
 * end, where the search goes on, or npos once the offset lies inside, with the answer left in the
 * shared ActionContext. The scan gathers the tokens it passes, and slot_of judges from these
 * alone. Tokens are views into the text, so the text must outlive the context.
 */
#include "lsp/action_context.h"

#include <algorithm>

namespace lsp {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// With "." and "$" included, a chain such as $x.Name is one token; bytes from 0x80 up keep
// multi-byte UTF-8 characters whole.
bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

bool is_word_start(char c) {
  return is_word_byte(c) && !(c >= '0' && c <= '9');
}

// Reads one action from `at` (just past its "{{") up to `offset`.
class ActionScan {
 public:
  ActionScan(std::string_view text, std::size_t offset, ActionContext& context)
      : text_(text), offset_(offset), context_(context) {}

  // Where the action ends (past its "}}"), or npos when the place lies in it
  // and `context` says where.
  std::size_t run(std::size_t at);

 private:
  std::size_t quoted(std::size_t at, char quote);
  std::size_t word(std::size_t at);

  std::string_view text_;
  std::size_t offset_;
  ActionContext& context_;
};

std::size_t ActionScan::run(std::size_t at) {
  // Only a "-" with a blank after it is a trim marker; the one in "-3" stays part of the literal.
  if (at + 1 < text_.size() && text_[at] == '-' && is_blank(text_[at + 1])) at += 2;
  while (at < text_.size() && is_blank(text_[at]) && at < offset_) ++at;
  if (text_.substr(at).starts_with("/*")) {
    const std::size_t end = text_.find("*/", at + 2);
    // A comment that is never closed holds every place after its start.
    if (end == std::string_view::npos || end + 2 > offset_) {
      context_.place = ActionContext::Place::Comment;
      return std::string_view::npos;
    }
    const std::size_t close = text_.find("}}", end + 2);
    return close == std::string_view::npos ? text_.size() : close + 2;
  }
  context_.place = ActionContext::Place::Code;
  while (at < text_.size()) {
    const char c = text_[at];
    // A "}}" that starts right at the place does not end the action: in "{{.A }}", offset 5 is
    // still code, with an empty word.
    if (text_.substr(at).starts_with("}}") && at < offset_) return at + 2;
    if (is_word_start(c) && at <= offset_) {
      at = word(at);
      if (at == std::string_view::npos) return at;
    } else if (at >= offset_) {
      break;
    } else if (c == '"' || c == '`' || c == '\'') {
      at = quoted(at, c);
      if (at == std::string_view::npos) return at;
    } else if (is_blank(c)) {
      ++at;
    } else if (c == ':' && text_.substr(at).starts_with(":=")) {
      context_.before.push_back({ActionToken::Kind::Punct, text_.substr(at, 2)});
      at += 2;
    } else if (std::string_view("|(),=").find(c) != std::string_view::npos) {
      context_.before.push_back({ActionToken::Kind::Punct, text_.substr(at, 1)});
      ++at;
    } else {
      const std::size_t from = at;
      while (at < text_.size() && !is_blank(text_[at]) && text_[at] != ')' && text_[at] != '|' &&
             !text_.substr(at).starts_with("}}")) {
        ++at;
      }
      context_.before.push_back({ActionToken::Kind::Literal, text_.substr(from, at - from)});
    }
  }
  context_.word = ByteRange{offset_, offset_};
  return std::string_view::npos;
}

std::size_t ActionScan::quoted(std::size_t at, char quote) {
  const std::size_t from = at;
  for (++at; at < text_.size() && text_[at] != quote; ++at) {
    // The byte after a backslash is skipped so that an escaped quote does not end the text;
    // between backquotes a backslash is an ordinary byte.
    if (text_[at] == '\\' && quote != '`') ++at;
    if (quote != '`' && at < text_.size() && text_[at] == '\n') break;
  }
  const std::size_t end = std::min(at + 1, text_.size());
  // The place just past the closing quote is outside, but at the end of the text an unclosed quote
  // still holds it: in {{"ab, offset 5 is quoted.
  if (offset_ > from && offset_ < end + (at >= text_.size() ? 1 : 0)) {
    context_.place = ActionContext::Place::Quoted;
    context_.word = ByteRange{from, end};
    context_.closed = at < text_.size() && text_[at] == quote;
    return std::string_view::npos;
  }
  context_.before.push_back({ActionToken::Kind::Literal, text_.substr(from, end - from)});
  return end;
}

std::size_t ActionScan::word(std::size_t at) {
  const std::size_t from = at;
  while (at < text_.size() && is_word_byte(text_[at])) ++at;
  // Unlike a quoted text, a word also holds the place just past its last byte, where someone
  // typing it would be.
  if (offset_ >= from && offset_ <= at) {
    context_.word = ByteRange{from, at};
    return std::string_view::npos;
  }
  context_.before.push_back({ActionToken::Kind::Word, text_.substr(from, at - from)});
  return at;
}

}  // namespace

ActionContext read_action_context(std::string_view text, std::size_t offset) {
  ActionContext context;
  offset = std::min(offset, text.size());
  context.offset = offset;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find("{{", at);
    if (open == std::string_view::npos || open + 2 > offset) break;
    context = ActionContext{};
    context.offset = offset;
    context.action_begin = open;
    const std::size_t end = ActionScan(text, offset, context).run(open + 2);
    if (end == std::string_view::npos) return context;
    at = end;
  }
  // A fresh context, since the last one may hold tokens of an action that ended before the place.
  ActionContext outside;
  outside.offset = offset;
  return outside;
}

Slot slot_of(const ActionContext& context) {
  const std::vector<ActionToken>& before = context.before;
  if (before.empty()) return Slot::ActionStart;
  const ActionToken& last = before.back();
  if (last.kind == ActionToken::Kind::Punct) {
    return last.text == "," || last.text == ")" ? Slot::Argument : Slot::Command;
  }
  if (last.kind != ActionToken::Kind::Word) return Slot::Argument;
  // A keyword counts only at the front or right after a leading "else": "else if" gives Command,
  // while "if" after .A gives Argument.
  const bool leading = before.size() == 1 || (before.size() == 2 && before.front().text == "else");
  if (before.size() == 1 && last.text == "else") return Slot::AfterElse;
  if (leading && (last.text == "if" || last.text == "with" || last.text == "range")) {
    return Slot::Command;
  }
  return Slot::Argument;
}

}  // namespace lsp
