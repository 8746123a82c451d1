// psapgen-check's command line, in the GNU style: long options with two
// dashes ("--site FILE", "--site=FILE", unique abbreviations such as
// "--si"), short ones with one ("-s FILE", "-sFILE"), options and templates
// in any order, "--" before templates that begin with a dash.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace check {

enum class Format : std::uint8_t { Text, Json };

struct Options {
  std::vector<std::string> templates;    // in the order given
  std::vector<std::string> sites;        // --site, in the order given
  std::optional<std::string> diff_tree;  // --diff: the folder psapgen would write into
  Format format = Format::Text;          // --format
};

struct ParseOutcome {
  enum class Action : std::uint8_t { Run, Help, Version, UsageError };
  Action action = Action::Run;
  Options options;
  std::string message;  // UsageError: what is wrong, without the program's name
};

// Parses the arguments that follow the program's name. Usage errors: an
// unknown, ambiguous or incomplete option, a format other than text and
// json, an empty --diff folder, --diff without --site, no template.
ParseOutcome parse_options(std::span<const std::string> args);

// The --help text.
std::string usage_text();
// The --version line: "psapgen-check VERSION".
std::string version_text(const std::string& version);
// The line after a usage error's message.
std::string usage_hint();

}  // namespace check
