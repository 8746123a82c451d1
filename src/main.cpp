// psapgen: renders the configuration files of a PSAP site's two SBC nodes
// from a YAML site data file and a template. This file is the run sequence
// only; every step returns a value or an error, and only this driver logs
// and chooses the exit status.
#include <string>
#include <vector>

#include "base/file.h"
#include "cli/logger.h"
#include "cli/options.h"
#include "cli/write.h"
#include "model/model.h"
#include "output/node_files.h"
#include "sitedata/site_data.h"
#include "tmpl/template.h"

namespace {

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
      cli::write_all(2, cli::usage_text(program));
      std::exit(0);
    case cli::ParseOutcome::Action::Error:
      cli::write_all(2, outcome.message + "\n" + cli::usage_text(program));
      std::exit(kExitOptionError);
  }
  return outcome.options;
}

}  // namespace

int main(int argc, char** argv) {
  const cli::Logger log;
  const cli::Options options = parse_command_line(argc, argv);

  if (options.data_path.empty()) log.fatal({"YAML file path is required"});

  base::Result<std::string> bytes = base::read_file(options.data_path);
  if (!bytes) log.fatal({bytes.error().text});

  base::Result<sitedata::yamlDataStruct> site = sitedata::decode(bytes.value());
  if (!site) log.fatal({site.error().text});

  base::Result<tmpl::Template> tmpl = tmpl::load(options.template_path);
  if (!tmpl) {
    log.log({"No template name provided. Usage: -template <path>"});
    log.fatal({tmpl.error().text});
  }

  base::Result<model::psapData> psap = model::derive(site.value());
  if (!psap) log.fatal({psap.error().text});

  base::Status written = output::write_node_files(psap.value(), tmpl.value(), log);
  if (!written) log.fatal({written.error().text});
  return 0;
}
