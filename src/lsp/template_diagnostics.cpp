/*
 * Turns the findings of the template checks into editor diagnostics whose byte ranges stay inside
 * the text. Each finding goes through diagnostic_of(), which takes the ranges of the finding and
 * of its notes elsewhere from range_of(). A check that cannot be completed gives an error, which
 * keeps it apart from an empty list of findings.
 */
#include "lsp/template_diagnostics.h"

#include <algorithm>

#include "base/out_of_memory.h"
#include "model/model.h"
#include "tmpl/check.h"

namespace lsp {
namespace {

ByteRange range_of(std::string_view text, const tmpl::TextPlace& place, std::size_t length) {
  // Both ends are cut to the text: in 100 bytes, a finding at 98 of length 5 covers 98 to 100, and
  // one placed past the end becomes empty.
  const std::size_t begin = std::min(place.offset, text.size());
  if (length == 0) return to_line_end(text, begin);
  return ByteRange{begin, std::min(begin + length, text.size())};
}

Diagnostic diagnostic_of(std::string_view text, const tmpl::Finding& finding) {
  Diagnostic d;
  d.range = range_of(text, finding.place, finding.length);
  // Whatever is not an error is shown as a warning.
  d.severity = finding.severity == tmpl::Severity::Error ? Severity::Error : Severity::Warning;
  d.code = finding.check;
  d.message = finding.message;
  for (const tmpl::FindingNote& note : finding.notes) {
    // A note at the finding's own place (a suggestion) covers what it does.
    const ByteRange range =
        note.place.offset == finding.place.offset ? d.range : range_of(text, note.place, 0);
    d.notes.push_back(DiagnosticNote{range, note.message});
  }
  return d;
}

}  // namespace

base::Result<std::vector<Diagnostic>> template_diagnostics(std::string_view name,
                                                           std::string_view text) {
  // The wrapper holds the conversion as well as the check, since building the list allocates too.
  return base::catching_out_of_memory("checking the template",
                                      [&]() -> base::Result<std::vector<Diagnostic>> {
                                        base::Result<std::vector<tmpl::Finding>> findings =
                                            tmpl::check_template(name, text, model::psap_type());
                                        if (!findings) return findings.error();
                                        std::vector<Diagnostic> diagnostics;
                                        diagnostics.reserve(findings.value().size());
                                        for (const tmpl::Finding& finding : findings.value()) {
                                          diagnostics.push_back(diagnostic_of(text, finding));
                                        }
                                        return diagnostics;
                                      });
}

}  // namespace lsp
