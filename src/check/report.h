// The entries as psapgen-check prints them on standard output.
//
// Text: one line per entry, "FILE:LINE:COL: error: MESSAGE" (or "warning:"),
// with LINE and COL left out where the entry has none ("FILE:LINE: error:",
// "FILE: error:"); each note follows as "FILE:LINE:COL: note: MESSAGE". An
// entry of a node file that differs is its unified diff instead.
//
// JSON: one array of objects {"file", "line", "column", "severity",
// "check", "message", "notes"}, "line" and "column" null where there are
// none, "notes" an array of {"file", "line", "column", "message"}, and
// "diff" holding the unified diff of an entry of the check "diff". Bytes
// that are not UTF-8 are replaced by U+FFFD. "[]" when there is no entry.
#pragma once

#include <span>
#include <string>

#include "check/entry.h"

namespace check {

std::string text_report(std::span<const Entry> entries);
std::string json_report(std::span<const Entry> entries);

// Whether any entry is an error (a differing node file is one).
bool any_error(std::span<const Entry> entries);

}  // namespace check
