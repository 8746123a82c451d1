// What the server's features answer, placed by bytes of the document asked
// about; the protocol's positions are made from them when they are sent.
#pragma once

#include <cstdint>
#include <string>

#include "lsp/position.h"

namespace lsp {

enum class CompletionKind : unsigned char {
  Keyword,
  Constant,
  Function,
  Method,
  Field,
  Variable,
  Property,   // a key of a site data file
  Reference,  // the name of a sub-template
};

struct CompletionEntry {
  std::string label;
  CompletionKind kind = CompletionKind::Keyword;
  std::string detail;         // one line: a form, a kind
  std::string documentation;  // Markdown
  ByteRange replace;          // what the entry replaces: the part of the word already typed
  std::string new_text;       // what it puts there
};

struct HoverText {
  ByteRange range;  // the word explained
  std::string markdown;
};

// Where a definition is: a range of the document asked about, or a line of
// another file (a site data file, shown from its line's start).
struct TargetLocation {
  std::string uri;         // empty: the document asked about
  ByteRange range;         // in the document asked about
  std::uint32_t line = 0;  // in `uri`, from 0
};

// A definition of the template.
struct SymbolEntry {
  std::string name;
  ByteRange range;      // the whole definition
  ByteRange selection;  // its name
};

}  // namespace lsp
