/*
 * Holds the fixed table of the template language's keywords, constants and built-in functions, and
 * gives access to it in two ways: as a whole, for listing, and by exact name, for explaining one
 * word. Both hand out the table's own entries and copy nothing. The table is a compile-time
 * constant whose texts are string literals, so there is nothing to set up before the first call,
 * and no call changes anything that another could see.
 */
#include "lsp/words.h"

#include <array>

namespace lsp {
namespace {

using K = Word::Kind;

// The built-in functions are the engine's, and no others: a name that is not
// here fails the load.
constexpr std::array kWords = {
    Word{"block", K::Keyword, "{{block \"name\" pipeline}} ... {{end}}",
         "Defines the sub-template name and calls it at once with the pipeline's value."},
    Word{"break", K::Keyword, "{{break}}", "Ends the innermost range loop."},
    Word{"continue", K::Keyword, "{{continue}}",
         "Goes on with the next pass of the innermost range loop."},
    Word{"define", K::Keyword, "{{define \"name\"}} ... {{end}}",
         "Defines a sub-template of this file; only at the top level, outside every other "
         "construct."},
    Word{"else", K::Keyword, "{{else}}  {{else if pipeline}}  {{else with pipeline}}",
         "Begins the branch taken when the if, with or range before it is not."},
    Word{"end", K::Keyword, "{{end}}", "Ends an if, with, range, define or block."},
    Word{"if", K::Keyword, "{{if pipeline}} ... {{else}} ... {{end}}",
         "Renders its first branch when the pipeline's value is true: not false, 0, an empty "
         "text or list, or an absent value (a record is always true)."},
    Word{"range", K::Keyword,
         "{{range pipeline}}  {{range $e := pipeline}}  {{range $i, $e := pipeline}}",
         "Renders its body once per element of a list, with the dot set to the element "
         "($i is its position from 0); the else branch when the list is empty. A range over "
         "an absent value is a range over an empty list."},
    Word{"template", K::Keyword, "{{template \"name\" pipeline}}",
         "Renders the sub-template name with the dot and $ set to the pipeline's value "
         "(absent without one); the caller's variables are not visible there."},
    Word{"with", K::Keyword, "{{with pipeline}} ... {{else}} ... {{end}}",
         "Renders its first branch with the dot set to the pipeline's value when that is "
         "true; the else branch keeps the enclosing dot."},
    Word{"false", K::Constant, "false", "The boolean false."},
    Word{"nil", K::Constant, "nil",
         "No value; only as the argument of a function that accepts it, never as a command."},
    Word{"true", K::Constant, "true", "The boolean true."},
    Word{"and", K::Function, "and x y ...",
         "The first argument that is false, or else the last; the arguments after it are not "
         "evaluated."},
    Word{"call", K::Function, "call f args...", "Calls the function value f with the arguments."},
    Word{"eq", K::Function, "eq x y ...", "True when x equals y, or any of the further arguments."},
    Word{"ge", K::Function, "ge x y", "True when x is greater than or equal to y."},
    Word{"gt", K::Function, "gt x y", "True when x is greater than y."},
    Word{"html", K::Function, "html args...", "The arguments' text, escaped for HTML."},
    Word{"index", K::Function, "index x i ...",
         "The element of list x (or the byte of text x) at position i, from 0; each further "
         "position goes one level deeper."},
    Word{"js", K::Function, "js args...", "The arguments' text, escaped for JavaScript."},
    Word{"le", K::Function, "le x y", "True when x is less than or equal to y."},
    Word{"len", K::Function, "len x", "The length of a text (in bytes) or of a list."},
    Word{"lt", K::Function, "lt x y", "True when x is less than y."},
    Word{"ne", K::Function, "ne x y", "True when x and y differ."},
    Word{"not", K::Function, "not x", "True when x is false, false when it is true."},
    Word{"or", K::Function, "or x y ...",
         "The first argument that is true, or else the last; the arguments after it are not "
         "evaluated."},
    Word{"print", K::Function, "print args...",
         "The arguments as text, with a blank between two neighbours when neither is a text."},
    Word{"printf", K::Function, "printf format args...",
         "The arguments formatted by the format string's directives (%s, %d, %q, %v, %03d, ...)."},
    Word{"println", K::Function, "println args...",
         "The arguments as text, separated by blanks, and a line break."},
    Word{"slice", K::Function, "slice x [i [j]]",
         "The part of text or list x from position i up to, not including, j."},
    Word{"urlquery", K::Function, "urlquery args...",
         "The arguments' text, escaped for a URL query."},
};

}  // namespace

// The span refers to kWords itself, which lives as long as the program, so callers may keep it.
// The order that the header promises is simply the order of the rows: nothing here sorts or checks
// it, so a new row has to be put into its group at its alphabetical place, such as a function
// "max" between "lt" and "ne".
std::span<const Word> template_words() {
  return kWords;
}

// Walks the rows from the top and compares whole names, letter case included: "print" passes over
// "or" and stops at its own row, not at "printf", while "Print" and "pri" find nothing. A form of
// several words, such as "else if", has no row of its own and is found only by "else". The pointer
// stays valid for the whole run and must not be freed.
const Word* find_word(std::string_view name) {
  // By reference, because the address of the entry is returned: a copy would be gone when the loop
  // ends, and the pointer with it.
  for (const Word& word : kWords) {
    if (word.name == name) return &word;
  }
  // Also the answer for an empty name, as no row has one; callers have to test for it before they
  // read the entry.
  return nullptr;
}

}  // namespace lsp
