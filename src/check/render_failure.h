// A rendering that failed, as an entry of its template's file.
#pragma once

#include <string>

#include "check/entry.h"

namespace check {

// The engine's rendering error `error_text` of the template read from
// `path` and called `name`: "template: NAME:LINE:COL: DESCRIPTION" becomes
// "PATH:LINE:COL+1: error: DESCRIPTION (CONTEXT)", the column counted from 1
// as editors count; any other text (a memory failure) stands whole, without
// a place: "PATH: error: TEXT (CONTEXT)".
Entry render_failure_entry(const std::string& path, const std::string& name,
                           const std::string& error_text, const std::string& context);

}  // namespace check
