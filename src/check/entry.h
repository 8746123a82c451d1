// One thing that psapgen-check reports: a finding in a template, a problem
// of a site data file, a rendering that failed, a file that cannot be read,
// or a node file that differs from its rendering.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tmpl/check.h"

namespace check {

// A further place, in the same file, that explains an entry.
struct Note {
  std::size_t line = 0;    // 1-based; 0 when there is none
  std::size_t column = 0;  // 1-based; 0 when there is none
  std::string message;
};

// The names of what found an entry besides the template checks (whose
// names, such as "field" or "load", come from tmpl::Finding).
inline constexpr const char* kCheckRead = "read";           // a file cannot be read
inline constexpr const char* kCheckSiteData = "site-data";  // decode problems, model refusals
inline constexpr const char* kCheckRender = "render";       // a rendering failed
inline constexpr const char* kCheckDiff = "diff";           // a node file differs
inline constexpr const char* kCheckOutOfMemory = "memory";  // memory ran out

struct Entry {
  std::string file;        // as given on the command line, or the node file's path
  std::size_t line = 0;    // 1-based; 0 when there is none
  std::size_t column = 0;  // 1-based byte column; 0 when there is none
  tmpl::Severity severity = tmpl::Severity::Error;
  std::string check;
  std::string message;
  std::vector<Note> notes;
  std::string diff;  // kCheckDiff: the unified diff
};

// An error entry of `file` found by `check`, at `line` when there is one.
inline Entry plain_entry(std::string file, std::string check, std::string message,
                         std::size_t line = 0) {
  Entry entry;
  entry.file = std::move(file);
  entry.line = line;
  entry.check = std::move(check);
  entry.message = std::move(message);
  return entry;
}

}  // namespace check
