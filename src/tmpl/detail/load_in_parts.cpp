#include "tmpl/detail/load_in_parts.h"

#include <cstring>

#include "tmpl/detail/lexer.h"

namespace tmpl::detail {
namespace {

constexpr std::size_t kNowhere = std::string_view::npos;

// Whether the action whose first word starts at `p` declares or assigns a
// variable: "$x :=", "$x =", "$x, $y :=".
bool declares(std::string_view text, std::size_t p) {
  if (p >= text.size() || text[p] != '$') return false;
  ++p;
  while (p < text.size() && is_word_char(text[p])) ++p;
  while (p < text.size() && is_template_space(text[p])) ++p;
  return p < text.size() && (text[p] == ':' || text[p] == '=' || text[p] == ',');
}

// The keyword that the action's first word at `p` is, among those that
// open or close a construct; Identifier for every other word. Most actions
// start with a dot, a variable or a function, which need no look.
TokenKind first_keyword(std::string_view text, std::size_t p) {
  if (p >= text.size()) return TokenKind::Identifier;
  switch (text[p]) {
    case 'b':
    case 'd':
    case 'e':
    case 'i':
    case 'r':
    case 'w':
      break;
    default:
      return TokenKind::Identifier;
  }
  std::size_t end = p;
  while (end < text.size() && is_word_char(text[end])) ++end;
  return word_kind(text.substr(p, end - p));
}

}  // namespace

std::size_t find_cut(std::string_view text, std::size_t from) {
  int depth = 0;
  std::size_t pos = 0;
  for (;;) {
    const void* brace = nullptr;
    std::size_t open = pos;
    for (;;) {
      brace = std::memchr(text.data() + open, '{', text.size() - open);
      if (brace == nullptr) return kNowhere;
      open = static_cast<std::size_t>(static_cast<const char*>(brace) - text.data());
      if (open + 1 < text.size() && text[open + 1] == '{') break;
      ++open;
    }
    std::size_t p = open + 2;
    if (p + 1 < text.size() && text[p] == '-' && is_template_space(text[p + 1])) p += 2;
    if (text.substr(p, 2) == "/*") {
      const std::size_t end = text.find("*/", p + 2);
      if (end == kNowhere) return kNowhere;
      pos = end + 2;
      continue;
    }
    while (p < text.size() && is_template_space(text[p])) ++p;
    const TokenKind kind = first_keyword(text, p);
    if (depth == 0) {
      if (open >= from && kind != TokenKind::End && kind != TokenKind::Else) return open;
      if (declares(text, p)) return kNowhere;  // no later action is at the top level
    }
    switch (kind) {
      case TokenKind::If:
      case TokenKind::With:
      case TokenKind::Range:
      case TokenKind::Block:
      case TokenKind::Define:
        ++depth;
        break;
      case TokenKind::End:
        if (--depth < 0) return kNowhere;
        break;
      default:
        break;
    }
    pos = p;
  }
}

std::unique_ptr<SecondPart> start_second_part(TemplateSet& set, Compiler& compiler,
                                              Parser<Compiler>& parser, const LoadWay& way) {
  const std::size_t size = set.text.size();
  std::optional<Cut> cut;
  switch (way.parts) {
    case LoadWay::Parts::One:
      return nullptr;
    case LoadWay::Parts::BySize:
      if (size < kLoadInPartsFromBytes || !base::memory_unlimited()) return nullptr;
      break;
    case LoadWay::Parts::Given:
      if (way.cut.at > size || way.cut.first_room < CodeWriter::kBridgeBytes) return nullptr;
      cut = way.cut;
      break;
  }
  // The second part's half is a little smaller: its thread finds the cut too.
  const std::size_t from = cut ? cut->at : size / 2 + size / 32;
  std::unique_ptr<SecondPart> second;
  try {
    second = std::make_unique<SecondPart>(set, compiler, parser, from, cut, way.reading);
  } catch (const std::bad_alloc&) {
    return nullptr;  // no room for both parts' code: in one go, which needs less
  }
  if (!second->start()) return nullptr;
  return second;
}

SecondPart::SecondPart(TemplateSet& set, Compiler& compiler, Parser<Compiler>& parser,
                       std::size_t from, std::optional<Cut> cut, ActionReading reading)
    : set_(set), compiler_(compiler), parser_(parser), from_(from), reading_(reading) {
  const std::size_t size = set_.text.size();
  if (cut) {
    given_room_ = cut->first_room;
    at_.store(cut->at, std::memory_order_relaxed);
  }
  // Room for both parts' code, wherever the cut falls after `from`.
  set_.code.reserve(first_room(from_) + part_room(size - from_));
}

std::size_t SecondPart::first_room(std::size_t at) const {
  return given_room_ != 0 ? given_room_ : part_room(at);
}

SecondPart::~SecondPart() {
  stop();
  set_.code.lift_ceiling();
  parser_.forget_handover();
}

bool SecondPart::start() {
  // The first part's code ends where it can still jump to the second's, as
  // far as that is known before the cut.
  ceiling_ = first_room(from_) - CodeWriter::kBridgeBytes;
  set_.code.set_ceiling(ceiling_, *this);
  if (!thread_.start()) {
    set_.code.lift_ceiling();
    return false;
  }
  parser_.hand_over_at(*this);
  return true;
}

// On the second thread.
void SecondPart::compile() noexcept {
  std::size_t at = at_.load(std::memory_order_relaxed);
  if (at == kUnknown) {
    at = find_cut(set_.text, from_);
    at_.store(at, std::memory_order_release);
    at_.notify_one();
  }
  if (at == kNowhere) return;
  try {
    // What lies below the first part's ceiling and above the second part's
    // room is not touched; the room does not move while the ceiling holds.
    CodeBuffer code = CodeBuffer::part_of(set_.code, first_room(at));
    Compiler compiler(set_, code, part_);
    Parser<Compiler> parser(set_.name, set_.text, compiler);
    parser.read_actions(reading_);
    if (!parser.parse_part(at, stop_).ok()) return;
    compiler.finish_part();
    only_space_ = parser.main_only_space();
    compiled_ = true;
  } catch (...) {
    compiled_ = false;  // out of memory, or out of room: the first part's parser reads on
  }
}

std::size_t SecondPart::cut() {
  at_.wait(kUnknown, std::memory_order_acquire);
  const std::size_t at = at_.load(std::memory_order_acquire);
  if (at != kNowhere) set_ceiling();
  return at;
}

void SecondPart::set_ceiling() {
  ceiling_ = first_room(at_.load(std::memory_order_acquire)) - CodeWriter::kBridgeBytes;
  set_.code.set_ceiling(ceiling_, *this);
}

void SecondPart::stop() {
  stop_.store(true, std::memory_order_relaxed);
  thread_.join();
}

bool SecondPart::take_part(bool& only_space) {
  thread_.join();
  set_.code.lift_ceiling();
  if (!compiled_) return false;
  const std::size_t at = at_.load(std::memory_order_acquire);
  compiler_.take_part(part_, static_cast<std::uint32_t>(first_room(at)));
  only_space = only_space && only_space_;
  return true;
}

// The ceiling stays until the second thread has ended: its code lies above.
void SecondPart::drop_part() {
  stop_.store(true, std::memory_order_relaxed);
}

// Before the cut is known the first part's room is the least it can be: once
// it is known, the room may be more. When the room is all used, the second
// part is dropped.
void SecondPart::reached() {
  const std::size_t before = ceiling_;
  if (!stop_.load(std::memory_order_relaxed) && cut() != kNowhere && ceiling_ > before) return;
  set_.code.lift_ceiling();
  parser_.forget_handover();
  stop();
}

}  // namespace tmpl::detail
