// Where a place stands in a template, and the words offered and explained
// there.
#include "lsp/template_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/action_context.h"
#include "lsp/words.h"
#include "marked_text.h"

namespace lsp {
namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a place is added.
std::string place_name(ActionContext::Place place) {
  switch (place) {
    case ActionContext::Place::Text:
      return "text";
    case ActionContext::Place::Comment:
      return "comment";
    case ActionContext::Place::Quoted:
      return "quoted";
    case ActionContext::Place::Code:
      return "code";
  }
  // Reached just for a value that is none of the named places; without it the function could end
  // without returning.
  return "";
}

std::string slot_name(Slot slot) {
  switch (slot) {
    case Slot::ActionStart:
      return "start";
    case Slot::AfterElse:
      return "after else";
    case Slot::Command:
      return "command";
    case Slot::Argument:
      return "argument";
  }
  return "";
}

// "code command pr": place, slot and the word typed so far; "quoted ["x"]
// closed": the quoted text and whether it ends.
std::string where(const std::string& text_with_mark) {
  // For code the word is cut at the place, so "pr@int" gives "pr". For a quoted string the whole
  // span is shown, quotes included and also what follows the place, so "p@e" shows as "pe" in its
  // quotes.
  const Marked m = marked(text_with_mark);
  const ActionContext at = read_action_context(m.text, m.offset);
  std::string out = place_name(at.place);
  if (at.place == ActionContext::Place::Code) {
    // The slot is asked for in code alone; the other places are described without one.
    out.append(" ").append(slot_name(slot_of(at))).append(" ");
    out.append(m.text, at.word.begin, at.offset - at.word.begin);
  }
  if (at.place == ActionContext::Place::Quoted) {
    out.append(" [").append(m.text, at.word.begin, at.word.end - at.word.begin).append("]");
    out.append(at.closed ? " closed" : " open");
  }
  return out;
}

// Some edges the table fixes: between two braces is still text, and "}}" within quotes doesn't end
// the action. An interpreted string left open stops at the line feed, which its span includes,
// while a backquoted one runs across lines. A pipe, an open parenthesis, := and = each begin a new
// command, so a function name fits there; after a command's first word come arguments. A whole
// chain such as ".SbcCurrent.Ho" is one word.
TEST(ActionContext, PlacesAndSlots) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abc@", "text"},
      {"{@{", "text"},
      {"{{@", "code start "},
      {"{{- pr@int}}", "code start pr"},
      {"{{ if .X }}{{ @", "code start "},
      {"{{.X}} {{ end }}@", "text"},
      {"{{/* a {{ @ */}}", "comment"},
      {"{{- /* a */ -}}{{@", "code start "},
      {"{{ \"}} @", "quoted [\"}} ] open"},
      {"{{ `a\n@` }}", "quoted [`a\n`] closed"},
      {"{{ '@' }}", "quoted [''] closed"},
      {"{{template \"@", "quoted [\"] open"},
      {"{{template \"p@e\\\"r\" .}}", "quoted [\"pe\\\"r\"] closed"},
      {"{{template \"p@\n}}", "quoted [\"p\n] open"},
      {"{{ \"}}\" | pri@ }}", "code command pri"},
      {"{{ else @ }}", "code after else "},
      {"{{ else if le@", "code command le"},
      {"{{ if @", "code command "},
      {"{{ range $i, $e := @", "code command "},
      {"{{ $x = @", "code command "},
      {"{{ printf \"%d\" (@", "code command "},
      {"{{ printf \"%d\" @", "code argument "},
      {"{{ eq .X 1 @}}", "code argument "},
      {"{{ .SbcCurrent.Ho@", "code start .SbcCurrent.Ho"},
      {"{{ $x.@", "code start $x."},
      {"{{ .A }}\n{{ .B }} x {{ with .C }}{{ l@en .D }}", "code start l"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(where(text), expected) << text;
}

// Runs the same two steps as the server's question would need: first read where the place is, then
// ask for the words that fit there.
std::vector<std::string> labels(const std::string& text_with_mark) {
  const Marked m = marked(text_with_mark);
  std::vector<std::string> out;
  for (const CompletionEntry& e : word_completions(m.text, read_action_context(m.text, m.offset))) {
    out.push_back(e.label);
  }
  return out;
}

TEST(WordCompletion, KeywordsAndFunctionsAtTheStartOfAnAction) {
  const std::vector<std::string> offered = labels("{{ @}}");
  // The keywords come first, so "block" leads the list and the functions follow. Adding a word to
  // the language table changes these counts.
  EXPECT_EQ(offered.size(), 10U + 19U);  // keywords, built-in functions
  EXPECT_EQ(offered.front(), "block");
  EXPECT_NE(std::find(offered.begin(), offered.end(), "range"), offered.end());
  EXPECT_NE(std::find(offered.begin(), offered.end(), "urlquery"), offered.end());
  EXPECT_EQ(std::find(offered.begin(), offered.end(), "nil"), offered.end());
}

// After else just "if" and "with" can follow. In a command after a pipe the keywords are gone and
// the 19 functions remain, so "and" leads. An argument gets no words, and neither does a word that
// begins with a dot, as that is a field.
TEST(WordCompletion, EachPlaceOffersItsWords) {
  EXPECT_EQ(labels("{{ else @}}"), (std::vector<std::string>{"if", "with"}));
  const std::vector<std::string> command = labels("{{ .X | @}}");
  EXPECT_EQ(command.size(), 19U);
  EXPECT_EQ(command.front(), "and");
  EXPECT_TRUE(labels("{{ printf \"%s\" @}}").empty());
  EXPECT_TRUE(labels("{{ .Sbc@}}").empty());
  EXPECT_TRUE(labels("text @").empty());
  EXPECT_TRUE(labels("{{/* @").empty());
}

TEST(WordCompletion, ReplacesTheWordTypedSoFar) {
  const Marked m = marked("ab {{ if pri@");
  const std::vector<CompletionEntry> entries =
      word_completions(m.text, read_action_context(m.text, m.offset));
  ASSERT_FALSE(entries.empty());
  const CompletionEntry& printf = *std::find_if(
      entries.begin(), entries.end(), [](const CompletionEntry& e) { return e.label == "printf"; });
  // "ab " is bytes 0 to 2, "{{ if " bytes 3 to 8, so "pri" is [9, 12).
  EXPECT_EQ(printf.replace, (ByteRange{9, 12}));
  EXPECT_EQ(printf.new_text, "printf");
  EXPECT_EQ(printf.kind, CompletionKind::Function);
  EXPECT_EQ(printf.detail, "printf format args...");
}

// Hover covers the whole word on both sides of the place: the first action is 30 bytes, "{{ "
// takes 30 to 32, and "printf" is [33, 39).
TEST(WordHover, ExplainsKeywordsAndFunctions) {
  const Marked m = marked("{{ range $i, $e := .SbcData }}{{ pr@intf \"%d\" $i }}{{ end }}");
  const std::optional<HoverText> hover = word_hover(m.text, read_action_context(m.text, m.offset));
  ASSERT_TRUE(hover);
  EXPECT_EQ(hover->range, (ByteRange{33, 39}));
  // The meaning is read from the word table, so rewording it there doesn't break this test; the
  // code fence and the order of the two parts are what is fixed here.
  EXPECT_EQ(hover->markdown,
            "```\nprintf format args...\n```\n" + std::string(find_word("printf")->meaning));
  const Marked kw = marked("{{ ra@nge .SbcData }}");
  ASSERT_TRUE(word_hover(kw.text, read_action_context(kw.text, kw.offset)));
}

// A field or variable that happens to be called printf isn't the function, so the character before
// the name decides. A name that the table doesn't have gives no hover either.
TEST(WordHover, NothingOnFieldsVariablesOrText) {
  for (const char* text : {"{{ .pr@intf }}", "{{ $pr@intf }}", "printf@ {{ }}", "{{ \"pri@ntf\" }}",
                           "{{ nofunc@ }}"}) {
    const Marked m = marked(text);
    EXPECT_FALSE(word_hover(m.text, read_action_context(m.text, m.offset))) << text;
  }
}

// These are the predefined functions of Go's text/template, in the order of the table. The count
// of 19 in the completion tests above is the length of this list.
TEST(Words, EveryBuiltInFunctionOfTheLanguage) {
  std::vector<std::string> functions;
  for (const Word& word : template_words()) {
    if (word.kind == Word::Kind::Function) functions.emplace_back(word.name);
  }
  EXPECT_EQ(functions,
            (std::vector<std::string>{"and", "call", "eq", "ge", "gt", "html", "index", "js", "le",
                                      "len", "lt", "ne", "not", "or", "print", "printf", "println",
                                      "slice", "urlquery"}));
}

}  // namespace
}  // namespace lsp
