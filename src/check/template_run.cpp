/*
 * Turns one template file into report entries and, if it loads, a parsed template. Reading,
 * checking and loading run in that order, each wrapped so that running out of memory becomes an
 * entry. A failed read or check ends the run there, because the later steps need its result.
 */
#include "check/template_run.h"

#include <string_view>

#include "base/file.h"
#include "base/out_of_memory.h"
#include "model/model.h"
#include "tmpl/check.h"
#include "tmpl/template.h"

namespace check {
namespace {

Entry entry_of(const std::string& path, const tmpl::Finding& finding) {
  Entry entry;
  entry.file = path;
  entry.line = finding.place.line;
  entry.column = finding.place.column;
  entry.severity = finding.severity;
  entry.check = finding.check;
  entry.message = finding.message;
  for (const tmpl::FindingNote& note : finding.notes) {
    entry.notes.push_back({note.place.line, note.place.column, note.message});
  }
  return entry;
}

}  // namespace

CheckedTemplate check_template_file(const std::string& path) {
  CheckedTemplate checked;
  checked.path = path;
  base::Result<std::string> text =
      base::catching_out_of_memory("reading the template", [&] { return base::read_file(path); });
  if (!text) {
    checked.entries.push_back(plain_entry(path, kCheckRead, text.error().text));
    return checked;
  }
  const std::string name = tmpl::template_name(path);
  base::Result<std::vector<tmpl::Finding>> findings = base::catching_out_of_memory(
      "checking the template",
      [&] { return tmpl::check_template(name, text.value(), model::psap_type()); });
  if (!findings) {
    checked.entries.push_back(plain_entry(path, kCheckOutOfMemory, findings.error().text));
    return checked;
  }
  bool loads = true;
  for (const tmpl::Finding& finding : findings.value()) {
    // A "load" finding means parsing would fail, so the parse below is skipped; the loop still
    // goes on, so the other findings reach the entries too.
    if (finding.check == "load") loads = false;
    checked.entries.push_back(entry_of(path, finding));
  }
  if (!loads) return checked;
  // The check hands back findings only, so the same text is parsed again under the same name to
  // get the template itself.
  base::Result<tmpl::Template> loaded = base::catching_out_of_memory(
      "loading the template", [&] { return tmpl::parse(name, text.value()); });
  if (loaded) {
    checked.loaded = std::move(loaded).value();
  } else {
    // The checks passed what loading refused: memory ran out in between.
    checked.entries.push_back(plain_entry(path, "load", loaded.error().text));
  }
  return checked;
}

}  // namespace check
