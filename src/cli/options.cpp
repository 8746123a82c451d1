/*
 * Turns the arguments into an outcome in one pass from left to right, which stops at the first
 * non-option, request for help or error. Names are looked up in a table that also feeds the usage
 * text, so a new row is both parsed and listed.
 */
#include "cli/options.h"

#include <string_view>

namespace cli {
namespace {

struct OptionDef {
  std::string_view name;
  std::string_view usage;
  // The member that receives the value, so that the parser stores through the row and needs no
  // branch for each option.
  std::string Options::*field;
};

// In ascending order of name, as the usage summary lists them.
constexpr OptionDef kOptions[] = {
    {"data", "Path to the YAML data file", &Options::data_path},
    {"template", "Path to the YAML template file", &Options::template_path},
};

const OptionDef* find_option(std::string_view name) {
  for (const OptionDef& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

bool is_help(std::string_view name) {
  return name == "h" || name == "help";
}

ParseOutcome error(std::string message) {
  ParseOutcome outcome;
  outcome.action = ParseOutcome::Action::Error;
  outcome.message = std::move(message);
  return outcome;
}

}  // namespace

ParseOutcome parse_options(const std::vector<std::string>& args) {
  ParseOutcome outcome;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') break;  // a non-option, a lone dash or an empty argument
    std::size_t dashes = arg[1] == '-' ? 2 : 1;
    if (dashes == 2 && arg.size() == 2) break;  // "--" ends the options and is consumed
    std::string_view body = arg.substr(dashes);
    // Refuses "---x", "-=x" and "--=x", which have no name where one must begin.
    if (body.empty() || body[0] == '-' || body[0] == '=') {
      return error("bad flag syntax: " + std::string(arg));
    }
    std::size_t equals = body.find('=');
    // Splits at the first "=": "-data=a=b" gives the name "data" and the value "a=b". Without one,
    // `equals` is npos and the name is the whole body.
    std::string_view name = body.substr(0, equals);
    if (is_help(name)) {
      outcome.action = ParseOutcome::Action::Help;
      return outcome;
    }
    const OptionDef* option = find_option(name);
    if (option == nullptr) return error("flag provided but not defined: -" + std::string(name));
    // "-data=" stores an empty value and does not take the next argument. A repeated option
    // overwrites the earlier value.
    if (equals != std::string_view::npos) {
      outcome.options.*option->field = std::string(body.substr(equals + 1));
    } else if (i + 1 < args.size()) {
      // Taken as it stands, even with a leading dash: "-data -template" sets data_path to
      // "-template". The increment keeps the loop from parsing the value as an option.
      outcome.options.*option->field = args[++i];
    } else {
      return error("flag needs an argument: -" + std::string(name));
    }
  }
  return outcome;
}

std::string usage_text(const std::string& program) {
  std::string text = "Usage of " + program + ":\n";
  for (const OptionDef& option : kOptions) {
    text.append("  -").append(option.name).append(" string\n");
    text.append("    \t").append(option.usage).append("\n");
  }
  return text;
}

}  // namespace cli
