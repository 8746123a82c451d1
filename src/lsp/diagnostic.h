// A finding about a document, placed by bytes of its text; the protocol's
// positions are made from them when it is published.
#pragma once

#include <string>
#include <vector>

#include "lsp/position.h"

namespace lsp {

enum class Severity : unsigned char { Error = 1, Warning = 2, Information = 3 };

struct DiagnosticNote {
  ByteRange range;
  std::string message;
};

struct Diagnostic {
  ByteRange range;
  Severity severity = Severity::Error;
  std::string code;  // the check that found it: "load", "field", "site-data", ...
  std::string message;
  std::vector<DiagnosticNote> notes;  // places in the same document that explain it
};

// The range that marks a place known by its first byte alone: from there to
// the end of its line, so that an editor has something to underline.
ByteRange to_line_end(std::string_view text, std::size_t begin);

}  // namespace lsp
