// The command line: two named options with text values, written with one or
// two leading dashes. Parsing is pure: it returns what to do, and the driver
// prints and exits.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The values of the program's options; an option not given stays empty.
struct Options {
  std::string data_path;      // -data
  std::string template_path;  // -template
};

// What the command line asks for.
struct ParseOutcome {
  enum class Action {
    Run,    // go on with `options`
    Help,   // print usage_text() on standard error, exit 0
    Error,  // print `message`, a newline, then usage_text() on standard error, exit 2
  };
  Action action = Action::Run;
  Options options;
  std::string message;  // for Error: the one-line complaint, without newline
};

// Parses the arguments that follow the program's name.
ParseOutcome parse_options(const std::vector<std::string>& args);

// The usage summary, with `program` exactly as it was invoked.
std::string usage_text(const std::string& program);

}  // namespace cli
