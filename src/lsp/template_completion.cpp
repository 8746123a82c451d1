/*
 * Completes at a place by analysing a copy of the template whose current action has been closed,
 * then translating the result back to the document. complete() picks the kind of answer:
 * sub-template names inside quotes, variables when no member name has been typed, members
 * otherwise. Offsets from the analysis belong to the copy and go through ClosedAtPlace::original()
 * before they are used on the document, unless they lie before the cut, where both texts agree.
 * Replacement ranges are computed from the document itself.
 */
#include "lsp/template_completion.h"

#include <algorithm>
#include <optional>
#include <string>

#include "lsp/action_context.h"
#include "lsp/chain_text.h"
#include "lsp/record_kinds.h"
#include "model/model.h"
#include "tmpl/check.h"

namespace lsp {
namespace {

// The document as it is analysed for a completion: the action at the place
// closed there (see the header).
class ClosedAtPlace {
 public:
  // In code, "{{if (eq .A.B" with the place at its end loses ".A.B" and gains ".)}}", which gives
  // "{{if (eq .)}}". In quotes nothing is dropped: "{{template "fo" gains only its quote and "}}".
  ClosedAtPlace(std::string_view text, const ActionContext& at) {
    if (at.place == ActionContext::Place::Quoted) {
      cut_ = at.offset;
      // Repeats the character that opened the name, since a backquoted name is not ended by a
      // double quote.
      closing_ = std::string(1, text[at.word.begin]);
      // A block needs a value after its name, or the closed action would not parse.
      if (!at.before.empty() && at.before.back().text == "block") closing_ += " .";
    } else {
      cut_ = at.word.begin;
      closing_ = ".";
      // Parentheses opened minus those closed before the word: "(len (index" counts 2 and gets
      // "))".
      std::ptrdiff_t open = 0;
      for (const ActionToken& token : at.before) {
        if (token.kind != ActionToken::Kind::Punct) continue;
        open += token.text == "(" ? 1 : token.text == ")" ? -1 : 0;
      }
      // The floor of 0 matters when more are closed than opened: a negative count cast to
      // std::size_t would ask for a huge string.
      closing_.append(static_cast<std::size_t>(std::max<std::ptrdiff_t>(open, 0)), ')');
    }
    closing_ += "}}";
    rest_ = at.offset;
    text_.reserve(text.size() + closing_.size());
    text_.append(text.substr(0, cut_)).append(closing_).append(text.substr(rest_));
  }

  const std::string& text() const { return text_; }
  // The offset in the document of `offset` in the analysed text.
  std::size_t original(std::size_t offset) const {
    // Up to the cut both texts are the same, so the offset needs no change.
    if (offset <= cut_) return offset;
    // Inserted text has no counterpart in the document; the cut is the nearest place to it.
    if (offset < cut_ + closing_.size()) return cut_;
    // With cut_ 10, a closing_ of 3 bytes and rest_ 14, offset 15 becomes 16. The tests above keep
    // the subtraction from going below 0.
    return offset - cut_ - closing_.size() + rest_;
  }

 private:
  // Equal to rest_ in a quoted name; in code, the bytes from cut_ to rest_ are the typed part of
  // the word, which the analysed text leaves out.
  std::size_t cut_ = 0;   // where the document's text stops
  std::size_t rest_ = 0;  // where it goes on, after closing_
  std::string closing_;
  std::string text_;
};

// Finds the action by its exact start, which is the same in both texts because it lies before the
// cut. The pointer is into `analysis` and lasts no longer than it does; null when no action was
// recorded there.
const tmpl::ActionInfo* action_at(const tmpl::Analysis& analysis, std::size_t begin) {
  for (const tmpl::ActionInfo& action : analysis.actions) {
    if (action.begin == begin) return &action;
  }
  return nullptr;
}

// Lines count from 1, and a newline at `offset` itself is not counted. `offset` must not be past
// the end of `text`.
std::size_t line_of(std::string_view text, std::size_t offset) {
  return static_cast<std::size_t>(
             std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n')) +
         1;
}

// The kinds of the chain's start: the action's dot or one of its variables.
std::optional<tmpl::StaticKinds> base_kinds(const tmpl::ActionInfo& action, std::string_view base) {
  if (base.empty()) return action.dot;
  // The first match is the innermost variable, the same order by which variables() drops the
  // hidden ones.
  for (const tmpl::VariableInfo& variable : action.variables) {
    if (variable.name == base) return variable.kinds;
  }
  return std::nullopt;
}

// When the value may be one of several record types, the members of each are added in turn, and a
// name that two of them share is not merged here. A field without a described type is still
// offered, as "any value".
void add_members(const tmpl::StaticKinds& kinds, ByteRange replace,
                 std::vector<CompletionEntry>& entries) {
  for (const tmpl::RecordType* type : record_types(kinds)) {
    for (std::size_t i = 0; i < type->fields.size(); ++i) {
      const tmpl::FieldType* described = type->field_type(i);
      entries.push_back(CompletionEntry{
          type->fields[i], CompletionKind::Field,
          described != nullptr ? tmpl::type_name(described->kind) : "any value",
          described != nullptr ? described->description : std::string(), replace, type->fields[i]});
    }
    for (const tmpl::Method& method : type->methods) {
      entries.push_back(CompletionEntry{method.name, CompletionKind::Method, method_form(method),
                                        method.description, replace, method.name});
    }
  }
}

std::vector<CompletionEntry> members(std::string_view text, const ActionContext& at,
                                     const tmpl::ActionInfo& action, const ChainText& chain) {
  std::vector<CompletionEntry> entries;
  // In "(index .X 0).Na" the chain text is just ".Na", which would be read as starting at the dot
  // and offer the wrong members.
  if (at.word.begin > 0 && text[at.word.begin - 1] == ')') return entries;
  std::optional<tmpl::StaticKinds> kinds = base_kinds(action, chain.base);
  if (!kinds) return entries;
  // The last name is still being typed, so only those before it are followed: for ".SbcCurrent.Ip"
  // the kinds are those of SbcCurrent. The list must not be empty; complete() sends that case to
  // variables().
  for (std::size_t i = 0; i + 1 < chain.names.size(); ++i) {
    kinds = member_kinds(*kinds, chain.names[i]);
  }
  const std::string_view partial = chain.names.back();
  // The partial name sets the range to replace but filters nothing: all members at that point are
  // listed.
  add_members(*kinds, ByteRange{at.offset - partial.size(), at.offset}, entries);
  return entries;
}

std::vector<CompletionEntry> variables(std::string_view text, const ActionContext& at,
                                       const tmpl::ActionInfo& action,
                                       const ClosedAtPlace& analysed) {
  std::vector<CompletionEntry> entries;
  for (const tmpl::VariableInfo& variable : action.variables) {
    const bool hidden = std::any_of(entries.begin(), entries.end(), [&](const CompletionEntry& e) {
      return e.label == variable.name;
    });
    if (hidden) continue;  // an inner variable of the same name hides it
    // "$" has no declaration in the text, so it gets a description in place of a line number.
    std::string documentation =
        variable.name == "$"
            ? "The value that the template, or the definition, is rendered with."
            : "Declared on line " +
                  std::to_string(line_of(text, analysed.original(variable.declared_at))) + ".";
    entries.push_back(CompletionEntry{variable.name, CompletionKind::Variable,
                                      kinds_text(variable.kinds), std::move(documentation),
                                      ByteRange{at.word.begin, at.offset}, variable.name});
  }
  return entries;
}

// A sub-template's name as the quoted text at the place writes it.
std::optional<std::string> quoted_name(std::string_view name, char quote) {
  if (quote == '`') {
    // A backquoted string has no escapes, so a name that holds a backquote cannot be written in
    // one.
    if (name.find('`') != std::string_view::npos) return std::nullopt;
    return std::string(name);
  }
  std::string written;
  for (const char c : name) {
    // Escapes what would end or alter a double-quoted string: a"b is written a\"b.
    if (c == '"' || c == '\\') {
      written += '\\';
      written += c;
    } else if (c == '\n') {
      written += "\\n";
    } else if (c == '\t') {
      written += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // Other control characters make the name unavailable. The cast keeps UTF-8 bytes from 0x80
      // up out of this branch where char is signed and they would be negative.
      return std::nullopt;
    } else {
      written += c;
    }
  }
  return written;
}

std::vector<CompletionEntry> definitions(std::string_view text, const ActionContext& at,
                                         const tmpl::Analysis& analysis,
                                         const ClosedAtPlace& analysed) {
  std::vector<CompletionEntry> entries;
  const char quote = text[at.word.begin];
  // Starts after the opening quote. With a closing quote the whole name is replaced, even when the
  // place is in its middle; without one, only the part up to the place, so that later text is not
  // swallowed.
  const ByteRange replace{at.word.begin + 1, at.closed ? at.word.end - 1 : at.offset};
  for (const tmpl::DefinitionInfo& definition : analysis.definitions) {
    // A name defined more than once is listed once, with the line of its first definition.
    const bool again = std::any_of(entries.begin(), entries.end(), [&](const CompletionEntry& e) {
      return e.label == definition.name;
    });
    std::optional<std::string> written = quoted_name(definition.name, quote);
    // The block whose name is being typed defines a name too.
    const bool typed_here = definition.name_offset == at.word.begin;
    // The name's offset can be compared with the word's start unmapped, because the opening quote
    // lies before the cut.
    if (again || typed_here || !written) continue;
    const std::size_t line = line_of(text, analysed.original(definition.action_offset));
    entries.push_back(CompletionEntry{
        definition.name, CompletionKind::Reference, definition.is_block ? "block" : "define",
        "Defined on line " + std::to_string(line) + ".", replace, std::move(*written)});
  }
  return entries;
}

// Exactly one token may come before the quote: a string later in the action, as in {{template "a"
// "b"}}, is an argument and not a name.
bool names_a_template(const ActionContext& at) {
  return at.before.size() == 1 && at.before.front().kind == ActionToken::Kind::Word &&
         (at.before.front().text == "template" || at.before.front().text == "block");
}

std::vector<CompletionEntry> complete(std::string_view name, std::string_view text,
                                      const ActionContext& at) {
  std::optional<ChainText> chain;
  if (at.place == ActionContext::Place::Code) {
    const std::string_view typed = text.substr(at.word.begin, at.offset - at.word.begin);
    // With nothing typed, an empty chain stands for "any variable may go here"; text that is not a
    // chain ends the completion before the analysis is run.
    chain = typed.empty() ? ChainText{} : read_chain(typed);
    if (!chain) return {};
  } else if (at.place != ActionContext::Place::Quoted || !names_a_template(at)) {
    return {};
  }
  const ClosedAtPlace analysed(text, at);
  base::Result<tmpl::Analysis> analysis =
      tmpl::analyse_template(name, analysed.text(), model::psap_type());
  if (!analysis) return {};
  // `chain` is unset only for a quoted name, as the tests above let nothing else through.
  if (!chain) return definitions(text, at, analysis.value(), analysed);
  const tmpl::ActionInfo* action = action_at(analysis.value(), at.action_begin);
  if (action == nullptr) return {};
  if (chain->names.empty()) return variables(text, at, *action, analysed);
  return members(text, at, *action, *chain);
}

}  // namespace

std::vector<CompletionEntry> template_completions(std::string_view name, std::string_view text,
                                                  std::size_t offset) {
  return complete(name, text, read_action_context(text, offset));
}

}  // namespace lsp
