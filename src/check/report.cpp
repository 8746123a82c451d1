/*
 * Formats a list of entries as text or as JSON, in the order given, and tells whether one of them
 * is an error. Both formats read a line or column of 0 as unknown: place_text leaves it out and
 * number_or_null writes null. Entries of the check "diff" are special in both, as their unified
 * diff replaces the text line but is an additional key in JSON.
 */
#include "check/report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace check {
namespace {

std::string_view severity_name(tmpl::Severity severity) {
  return severity == tmpl::Severity::Error ? "error" : "warning";
}

// "FILE:LINE:COL: ", with LINE and COL only where they are known.
std::string place_text(const std::string& file, std::size_t line, std::size_t column) {
  std::string text = file;
  if (line != 0) {
    text += ':';
    text += std::to_string(line);
    if (column != 0) {
      text += ':';
      text += std::to_string(column);
    }
  }
  text += ": ";
  return text;
}

nlohmann::ordered_json number_or_null(std::size_t n) {
  return n == 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(n);
}

}  // namespace

std::string text_report(std::span<const Entry> entries) {
  std::string out;
  for (const Entry& entry : entries) {
    // This compares the characters of the check's name, not pointers. The entry's message and
    // notes do not appear in the text form.
    if (entry.check == kCheckDiff) {
      out += entry.diff;
      continue;
    }
    out += place_text(entry.file, entry.line, entry.column);
    out += severity_name(entry.severity);
    out += ": " + entry.message + "\n";
    for (const Note& note : entry.notes) {
      out += place_text(entry.file, note.line, note.column) + "note: " + note.message + "\n";
    }
  }
  return out;
}

std::string json_report(std::span<const Entry> entries) {
  // An explicit array is needed so that an empty report prints "[]"; a default-constructed value
  // would print "null".
  nlohmann::ordered_json report = nlohmann::ordered_json::array();
  for (const Entry& entry : entries) {
    nlohmann::ordered_json notes = nlohmann::ordered_json::array();
    for (const Note& note : entry.notes) {
      notes.push_back({{"file", entry.file},
                       {"line", number_or_null(note.line)},
                       {"column", number_or_null(note.column)},
                       {"message", note.message}});
    }
    nlohmann::ordered_json object = {{"file", entry.file},
                                     {"line", number_or_null(entry.line)},
                                     {"column", number_or_null(entry.column)},
                                     {"severity", severity_name(entry.severity)},
                                     {"check", entry.check},
                                     {"message", entry.message},
                                     {"notes", std::move(notes)}};
    if (entry.check == kCheckDiff) object["diff"] = entry.diff;
    report.push_back(std::move(object));
  }
  // With the default error handler dump would throw on bytes that are not UTF-8, which file names
  // and diffs may contain.
  return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool any_error(std::span<const Entry> entries) {
  return std::any_of(entries.begin(), entries.end(),
                     [](const Entry& entry) { return entry.severity == tmpl::Severity::Error; });
}

}  // namespace check
