// psapgen-ls: the language server for psapgen's templates and site data
// files, speaking the Language Server Protocol on standard input and output.
// This file is its options and the start of the session only.
#include <getopt.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "base/standard_streams.h"
#include "base/write.h"
#include "lsp/session.h"
#include "lsp/template_analysis.h"

namespace {

constexpr int kExitUsage = 2;

std::string usage(const char* program) {
  return std::string("Usage: ") + program +
         " [OPTION]...\n"
         "Serve psapgen's checks and explanations of templates and site data files to an\n"
         "editor, over the Language Server Protocol on standard input and output.\n"
         "\n"
         "  --stdio      talk on standard input and output (the default and only way)\n"
         "  --help       print this help and exit\n"
         "  --version    print the version and exit\n"
         "\n"
         "See psapgen-ls(1) for the settings and what each feature shows.\n";
}

// Ends the process for --help, --version and option errors; returns when the
// session is to run.
void parse_options(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "psapgen-ls";
  enum : int { kStdio = 1, kHelp, kVersion };
  static const option kOptions[] = {{"stdio", no_argument, nullptr, kStdio},
                                    {"help", no_argument, nullptr, kHelp},
                                    {"version", no_argument, nullptr, kVersion},
                                    {nullptr, 0, nullptr, 0}};
  opterr = 0;
  for (int option = 0; (option = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    switch (option) {
      case kStdio:
        break;
      case kHelp:
        std::exit(base::write_all(1, usage(program)) == 0 ? 0 : 1);
      case kVersion:
        std::exit(base::write_all(1, "psapgen-ls (psapgen) " PSAPGEN_VERSION "\n") == 0 ? 0 : 1);
      default: {
        const std::string bad = optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                            : std::string(argv[optind - 1]);
        base::write_all(2, std::string(program) + ": unrecognized option '" + bad + "'\n" +
                               "Try '" + program + " --help' for more information.\n");
        std::exit(kExitUsage);
      }
    }
  }
  if (optind < argc) {
    base::write_all(2, std::string(program) + ": unexpected argument '" + argv[optind] + "'\n" +
                           "Try '" + program + " --help' for more information.\n");
    std::exit(kExitUsage);
  }
}

// An exception that nothing could handle: memory was gone even for the
// runtime's own. One line on standard error and the failure status.
[[noreturn]] void end_unhandled() {
  base::write_all(2, "psapgen-ls: out of memory\n");
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(end_unhandled);
  if (!base::prepare_standard_streams()) return 1;
  parse_options(argc, argv);
  lsp::TemplateAnalysis templates;
  return lsp::serve(0, 1, templates, PSAPGEN_VERSION);  // what it throws ends in end_unhandled()
}
