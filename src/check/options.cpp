/*
 * Turns the arguments after the program's name into a ParseOutcome with getopt_long, and holds the
 * help, version and hint texts. The option table and the short option string give both spellings
 * of an option the same letter, so one switch in parse_options serves them. A refused option
 * becomes a message through refusal, and usage_error wraps it. Checks that involve several options
 * wait until the scan is over, since options may come in any order. getopt_long keeps its state in
 * process-wide variables, so two parses must not run at once.
 */
#include "check/options.h"

#include <getopt.h>

#include <array>
#include <string_view>

namespace check {
namespace {

// The null flag makes getopt_long return the letter in the last field. The all-null entry ends the
// table, both for getopt_long and for the loop in long_option_problem.
constexpr std::array kLongOptions = {
    option{"site", required_argument, nullptr, 's'},
    option{"diff", required_argument, nullptr, 'd'},
    option{"format", required_argument, nullptr, 'f'},
    option{"help", no_argument, nullptr, 'h'},
    option{"version", no_argument, nullptr, 'V'},
    option{nullptr, 0, nullptr, 0},
};
// The leading ':' has getopt_long tell a missing argument (':') from an
// unknown option ('?'); '+' is left out, so options may follow templates.
constexpr const char* kShortOptions = ":s:d:f:hV";

ParseOutcome usage_error(std::string message) {
  ParseOutcome outcome;
  outcome.action = ParseOutcome::Action::UsageError;
  outcome.message = std::move(message);
  return outcome;
}

// What is wrong with the long option `arg` ("--name" or "--name=value")
// that getopt_long refused. No two options begin alike, so no abbreviation
// is ambiguous.
std::string long_option_problem(std::string_view arg) {
  // For "--he=1" this is "--he", and name becomes "he". Without a '=' find gives npos and the
  // whole word is taken. The caller has checked the leading "--", so substr(2) stays in range.
  const std::string_view written = arg.substr(0, arg.find('='));
  const std::string_view name = written.substr(2);
  for (const option& candidate : kLongOptions) {
    if (candidate.name == nullptr) break;
    // A prefix is enough because getopt_long accepts abbreviations. "--he=1" fits "help", which
    // takes no argument, and written is shorter than arg, so the message names '--help' in full.
    if (std::string_view(candidate.name).starts_with(name) && candidate.has_arg == no_argument &&
        written.size() < arg.size()) {
      return "option '--" + std::string(candidate.name) + "' doesn't allow an argument";
    }
  }
  return "unrecognized option '" + std::string(arg) + "'";
}

// The refusal of getopt_long (`code` ':' or '?') as a message.
std::string refusal(int code, std::string_view arg) {
  const bool long_option = arg.starts_with("--");
  if (code == ':') {
    if (long_option) return "option '" + std::string(arg) + "' requires an argument";
    return std::string("option requires an argument -- '") + static_cast<char>(optopt) + "'";
  }
  if (long_option) return long_option_problem(arg);
  return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
}

}  // namespace

ParseOutcome parse_options(std::span<const std::string> args) {
  // getopt_long reorders its array, so it works on copies.
  std::vector<std::string> words = {"psapgen-check"};
  // getopt_long starts at index 1, so the name in front keeps the first argument from being
  // skipped.
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // These pointers lead into words, which must not grow from here on: optarg and argv are read
  // through them until the function returns.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  ParseOutcome outcome;
  Options& options = outcome.options;
  optind = 0;  // a fresh scan, also of the GNU extensions' own state
  opterr = 0;  // messages are the caller's to print
  for (;;) {
    const int code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions.data(), nullptr);
    if (code == -1) break;
    switch (code) {
      case 's':
        options.sites.emplace_back(optarg);
        break;
      case 'd':
        // A repeated --diff or --format replaces the earlier value, while each --site is appended.
        options.diff_tree = optarg;
        break;
      case 'f':
        if (std::string_view(optarg) == "text") {
          options.format = Format::Text;
        } else if (std::string_view(optarg) == "json") {
          options.format = Format::Json;
        } else {
          return usage_error("unknown format '" + std::string(optarg) + "' (text or json)");
        }
        break;
      case 'h':
        // Help and version end the scan at once and skip the checks below: "--help --bogus" gives
        // Help, but "--bogus --help" is a usage error.
        outcome.action = ParseOutcome::Action::Help;
        return outcome;
      case 'V':
        outcome.action = ParseOutcome::Action::Version;
        return outcome;
      default:
        return usage_error(refusal(code, argv[static_cast<std::size_t>(optind) - 1]));
    }
  }
  // Unless POSIXLY_CORRECT is set, getopt_long has by now moved the templates behind the options:
  // "a.tmpl --site s" has become "--site s a.tmpl", with optind at 3.
  for (int i = optind; i < argc; ++i)
    options.templates.emplace_back(argv[static_cast<std::size_t>(i)]);
  // "--diff=" sets an empty folder, which differs from no --diff at all, where the optional stays
  // unset.
  if (options.diff_tree && options.diff_tree->empty()) {
    return usage_error("--diff needs a folder");
  }
  if (options.diff_tree && options.sites.empty()) {
    return usage_error("--diff needs --site: the node files to compare are rendered for a site");
  }
  if (options.templates.empty()) return usage_error("no template given");
  return outcome;
}

std::string usage_text() {
  return "Usage: psapgen-check [OPTION]... TEMPLATE...\n"
         "Check psapgen templates before they render: every field, method, range,\n"
         "comparison and template call is checked against the render model's types,\n"
         "in every branch. With --site, also render each TEMPLATE for the site's two SBC\n"
         "nodes in memory, writing nothing.\n"
         "\n"
         "  -s, --site=FILE      decode the site data FILE as psapgen does and render\n"
         "                       every TEMPLATE for its nodes; repeatable\n"
         "  -d, --diff=DIR       compare each rendering with DIR/CLIENT/HOSTNAME.yaml, the\n"
         "                       file psapgen would write under DIR, and print a unified\n"
         "                       diff where they differ (needs --site)\n"
         "  -f, --format=FORMAT  text (the default): FILE:LINE:COL: error: MESSAGE;\n"
         "                       json: one JSON array of all findings\n"
         "  -h, --help           display this help and exit\n"
         "  -V, --version        output version information and exit\n"
         "\n"
         "Exit status: 0 when no error was found, 1 when one was or a node file differs,\n"
         "2 on a usage error.\n";
}

std::string version_text(const std::string& version) {
  return "psapgen-check (psapgen) " + version + "\n";
}

std::string usage_hint() {
  return "Try 'psapgen-check --help' for more information.\n";
}

}  // namespace check
