/*
 * Completes and explains the template language's own words from a word table, without analysing
 * the template. Both functions answer only in code and only for a bare word: completion looks at
 * the part typed before the place, hover at the whole word around it.
 */
#include "lsp/template_words.h"

#include "lsp/words.h"

namespace lsp {
namespace {

CompletionKind completion_kind(Word::Kind kind) {
  switch (kind) {
    case Word::Kind::Keyword:
      return CompletionKind::Keyword;
    case Word::Kind::Constant:
      return CompletionKind::Constant;
    case Word::Kind::Function:
      return CompletionKind::Function;
  }
  return CompletionKind::Keyword;
}

bool offered(const Word& word, Slot slot) {
  switch (slot) {
    case Slot::ActionStart:
      // An action can begin with a keyword or a function call; constants are held back.
      return word.kind != Word::Kind::Constant;
    case Slot::AfterElse:
      // Only these two can continue an else, as in {{else if .X}}.
      return word.name == "if" || word.name == "with";
    case Slot::Command:
      return word.kind == Word::Kind::Function;
    case Slot::Argument:
      return false;
  }
  return false;
}

// The word typed so far, when it may be a keyword or a function's name.
bool bare_word(std::string_view word) {
  // A "." or "$" marks a chain or a variable, which template_completions() answers. An empty word
  // passes, so the words that fit are offered before anything is typed.
  return word.find_first_of(".$") == std::string_view::npos;
}

}  // namespace

std::vector<CompletionEntry> word_completions(std::string_view text, const ActionContext& at) {
  std::vector<CompletionEntry> entries;
  if (at.place != ActionContext::Place::Code) return entries;
  const ByteRange typed{at.word.begin, at.offset};
  if (!bare_word(text.substr(typed.begin, typed.end - typed.begin))) return entries;
  const Slot slot = slot_of(at);
  for (const Word& word : template_words()) {
    // The slot alone decides; the typed letters are not compared with the name, only replaced by
    // it.
    if (!offered(word, slot)) continue;
    entries.push_back(CompletionEntry{std::string(word.name), completion_kind(word.kind),
                                      std::string(word.form), std::string(word.meaning), typed,
                                      std::string(word.name)});
  }
  return entries;
}

std::optional<HoverText> word_hover(std::string_view text, const ActionContext& at) {
  if (at.place != ActionContext::Place::Code || at.word.begin == at.word.end) return std::nullopt;
  const std::string_view name = text.substr(at.word.begin, at.word.end - at.word.begin);
  if (!bare_word(name)) return std::nullopt;
  const Word* word = find_word(name);
  if (word == nullptr) return std::nullopt;
  std::string markdown = "```\n" + std::string(word->form) + "\n```\n" + std::string(word->meaning);
  return HoverText{at.word, std::move(markdown)};
}

}  // namespace lsp
