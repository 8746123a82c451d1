// Where a place in a template's text stands: in text, in a comment, in a
// quoted text, or in an action's code; and there, the word at the place and
// the tokens of the action before it. Read by one scan from the start, the
// way the engine reads actions ("{{", an optional "- " trim marker, a
// comment or code up to "}}"), without checking anything.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "lsp/position.h"

namespace lsp {

struct ActionToken {
  enum class Kind : unsigned char { Word, Punct, Literal };
  Kind kind = Kind::Word;
  std::string_view text;  // a word: a name, keyword, .Field chain or $variable chain
};

struct ActionContext {
  enum class Place : unsigned char { Text, Comment, Quoted, Code };
  Place place = Place::Text;
  std::size_t action_begin = 0;  // Code, Comment, Quoted: the offset of the action's "{{"
  // Code: the word that the place is in or at the end of (empty at the
  // place when there is none), and how much of it lies before the place.
  // Quoted: the quoted text from its opening quote, to its closing quote or
  // the end of its line.
  ByteRange word;
  bool closed = false;  // Quoted: the quoted text ends on its line
  std::size_t offset = 0;
  std::vector<ActionToken> before;  // Code, Quoted: the action's tokens before the word
};

ActionContext read_action_context(std::string_view text, std::size_t offset);

// Where a word at the place would stand in its action.
enum class Slot : unsigned char {
  ActionStart,  // first in the action: a keyword or a command
  AfterElse,    // after a leading "else": if or with
  Command,      // first in a command: after "|", "(", ":=", "=", if, with or range
  Argument,     // anywhere else
};
Slot slot_of(const ActionContext& context);

}  // namespace lsp
