// psapgen-check: checks psapgen templates against the render model's types
// before they render, and with --site renders them in memory for each site,
// comparing with the node files psapgen would write (--diff). This file is
// the run sequence only; the findings are gathered first and printed at the
// end, as text or as one JSON document.

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/standard_streams.h"
#include "base/unhandled_exception.h"
#include "base/write.h"
#include "check/entry.h"
#include "check/options.h"
#include "check/report.h"
#include "check/site_run.h"
#include "check/template_run.h"

namespace {

constexpr int kExitClean = 0;
constexpr int kExitFindings = 1;
constexpr int kExitUsage = 2;
constexpr std::string_view kProgram = "psapgen-check: ";

// A message on standard error, written without taking memory.
void complain(std::string_view message) {
  const std::string_view pieces[] = {kProgram, message, "\n"};
  base::write_all(2, pieces);
}

// Writes the report on standard output; a failure of that write is the
// run's failure.
int print(const std::string& report, bool found_errors) {
  if (const int err = base::write_all(1, report); err != 0) {
    complain(std::string("write standard output: ") + std::strerror(err));
    return kExitFindings;
  }
  return found_errors ? kExitFindings : kExitClean;
}

int run(const check::Options& options) {
  std::vector<check::CheckedTemplate> templates;
  std::vector<check::Entry> entries;
  for (const std::string& path : options.templates) {
    templates.push_back(check::check_template_file(path));
    std::vector<check::Entry>& found = templates.back().entries;
    entries.insert(entries.end(), std::make_move_iterator(found.begin()),
                   std::make_move_iterator(found.end()));
  }
  for (const std::string& site : options.sites) {
    std::vector<check::Entry> found = check::run_site(site, templates, options.diff_tree);
    entries.insert(entries.end(), std::make_move_iterator(found.begin()),
                   std::make_move_iterator(found.end()));
  }
  const std::string report = options.format == check::Format::Json ? check::json_report(entries)
                                                                   : check::text_report(entries);
  return print(report, check::any_error(entries));
}

// The end of a run whose exception nothing can handle, above all one that
// the runtime could not even make because memory had run out: one message,
// written without taking memory, and the failure status; never an abort.
[[noreturn]] void end_unhandled() {
  const bool out_of_memory = base::current_exception_is_out_of_memory();
  complain(out_of_memory ? "out of memory" : "internal error: unhandled exception");
  std::_Exit(kExitFindings);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(end_unhandled);
  if (!base::prepare_standard_streams()) return kExitFindings;
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const check::ParseOutcome outcome = check::parse_options(args);
    switch (outcome.action) {
      case check::ParseOutcome::Action::Help:
        return print(check::usage_text(), false);
      case check::ParseOutcome::Action::Version:
        return print(check::version_text(PSAPGEN_VERSION), false);
      case check::ParseOutcome::Action::UsageError:
        complain(outcome.message);
        base::write_all(2, check::usage_hint());
        return kExitUsage;
      case check::ParseOutcome::Action::Run:
        break;
    }
    return run(outcome.options);
  } catch (const std::bad_alloc&) {
    complain("out of memory");
    return kExitFindings;
  }
}
