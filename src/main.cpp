// psapgen: renders the configuration files of a PSAP site's two SBC nodes
// from a YAML site data file and a template. This file is the run sequence
// only; every step returns a value or an error, and only this driver logs
// and chooses the exit status.

#include <cstdlib>
#include <ctime>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/out_of_memory.h"
#include "base/standard_streams.h"
#include "base/unhandled_exception.h"
#include "base/write.h"
#include "cli/logger.h"
#include "cli/options.h"
#include "model/model.h"
#include "output/node_files.h"
#include "sitedata/site_data.h"
#include "tmpl/template.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitOptionError = 2;

// Step 1: the options, or the end of the run for help and option errors.
cli::Options parse_command_line(int argc, char** argv) {
  std::string program = argc > 0 ? argv[0] : "psapgen";
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  cli::ParseOutcome outcome = cli::parse_options(args);
  switch (outcome.action) {
    case cli::ParseOutcome::Action::Run:
      return outcome.options;
    case cli::ParseOutcome::Action::Help:
      base::write_all(2, cli::usage_text(program));
      std::exit(0);
    case cli::ParseOutcome::Action::Error:
      base::write_all(2, outcome.message + "\n" + cli::usage_text(program));
      std::exit(kExitOptionError);
  }
  return outcome.options;
}

// The run has done all it must: its files are closed and its lines written.
// The system takes back at once all that the run holds, which freeing piece by
// piece would only slow down. Builds with the sanitizers return as usual, for
// their check that nothing leaked.
void end_of_a_successful_run() {
#ifndef PSAPGEN_CHECKED_BUILD
  std::_Exit(0);
#endif
}

// Steps 2 to 8.
void run(const cli::Options& options, const cli::Logger& log) {
  if (options.data_path.empty()) log.fatal({"YAML file path is required"});

  base::Result<std::string> bytes = base::catching_out_of_memory(
      "reading the site data", [&] { return base::read_file(options.data_path); });
  if (!bytes) log.fatal({bytes.error().text});

  base::Result<sitedata::yamlDataStruct> site = base::catching_out_of_memory(
      "decoding the site data", [&] { return sitedata::decode(bytes.value()); });
  if (!site) log.fatal({site.error().text});
  bytes = std::string();

  base::Result<tmpl::Template> tmpl = base::catching_out_of_memory(
      "loading the template", [&] { return tmpl::load(options.template_path); });
  if (!tmpl) {
    log.log({"No template name provided. Usage: -template <path>"});
    log.fatal({tmpl.error().text});
  }

  base::Result<model::psapData> psap = base::catching_out_of_memory(
      "deriving the render model", [&] { return model::derive(site.value()); });
  if (!psap) log.fatal({psap.error().text});

  output::StandardOutput out;
  base::Status written = base::catching_out_of_memory("writing the node files", [&] {
    return output::write_node_files(psap.value(), tmpl.value(), log, out);
  });
  if (!written) log.fatal({written.error().text});
  end_of_a_successful_run();
}

// The end of a run whose exception nothing can handle: above all one that
// the C++ runtime could not even make because memory had run out, or a
// report of running out of memory that itself needed memory. One entry,
// written without taking memory, and the failure status; never an abort.
[[noreturn]] void end_unhandled() {
  const bool out_of_memory = base::current_exception_is_out_of_memory();
  cli::Logger::write_entry(
      2, std::time(nullptr),
      {out_of_memory ? "out of memory" : "internal error: unhandled exception"});
  std::_Exit(kExitFailure);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(end_unhandled);
  // Before anything is opened: a closed standard stream must not lend its
  // number to a node file.
  if (!base::prepare_standard_streams()) return kExitFailure;
  const cli::Logger log;
  try {
    run(parse_command_line(argc, argv), log);
  } catch (const std::bad_alloc&) {
    log.fatal({base::out_of_memory("starting the run").text});
  }
  return 0;
}
