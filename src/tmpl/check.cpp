/*
 * Runs the static checks of a template and turns their results into the public types. Both entry
 * points go through `analysis_of`, which reads the template, records a load failure as a finding,
 * runs the checks and, for a full analysis, adds definitions, calls, names and actions. A wrapper
 * around it turns memory exceptions into an error result.
 */
#include "tmpl/check.h"

#include <new>
#include <stdexcept>

#include "tmpl/detail/check_run.h"
#include "tmpl/detail/checker.h"

namespace tmpl {
namespace {

// A load failure as a finding: the description after "template: NAME:LINE: ",
// at the token that failed.
Finding load_finding(std::string_view name, std::string_view text, const std::string& error,
                     std::size_t at) {
  Finding finding;
  finding.check = std::string(detail::check_name(detail::Check::Load));
  finding.place = detail::text_place(text, at);
  // The prefix is rebuilt from the line found for `at`. If the error names another line or has
  // another form, its text is kept whole.
  const std::string prefix =
      "template: " + std::string(name) + ":" + std::to_string(finding.place.line) + ": ";
  finding.message = error.starts_with(prefix) ? error.substr(prefix.size()) : error;
  return finding;
}

Analysis analysis_of(std::string_view name, std::string_view text, const RecordType& root,
                     bool analyse) {
  detail::CheckedTemplate tmpl;
  tmpl.name = name;
  tmpl.text = text;
  std::size_t failure = 0;
  const base::Status loaded = detail::read_for_checks(tmpl, failure);
  Analysis out;
  out.loaded = loaded.ok();
  if (!loaded) {
    out.findings.push_back(load_finding(name, text, loaded.error().text, failure));
    // What was read before the failure still serves the analysis alone.
    if (!analyse) return out;
  }
  // The last argument tells the run whether the template was read to its end.
  detail::CheckReport report = detail::run_checks(tmpl, root, analyse, loaded.ok());
  for (detail::CheckFinding& found : report.findings) {
    out.findings.push_back(std::move(found.finding));
  }
  if (!analyse) return out;
  for (const detail::CheckBody& body : tmpl.bodies) {
    // The main body has no define or block action, so it is not listed as a definition.
    if (body.is_main) continue;
    out.definitions.push_back(
        DefinitionInfo{body.name, body.name_pos, body.action, body.end_action_end, body.is_block});
  }
  out.calls = std::move(tmpl.calls);
  out.names = std::move(report.names);
  out.actions = std::move(report.actions);
  return out;
}

template <typename Run>
auto catching_out_of_memory(Run run) -> base::Result<decltype(run())> {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    return base::Error{"out of memory"};
  } catch (const std::length_error&) {
    return base::Error{"out of memory"};
  }
}

}  // namespace

base::Result<std::vector<Finding>> check_template(std::string_view name, std::string_view text,
                                                  const RecordType& root) {
  // The lambda returns the findings by value, moved out of the temporary analysis.
  return catching_out_of_memory([&] { return analysis_of(name, text, root, false).findings; });
}

base::Result<Analysis> analyse_template(std::string_view name, std::string_view text,
                                        const RecordType& root) {
  return catching_out_of_memory([&] { return analysis_of(name, text, root, true); });
}

}  // namespace tmpl
