/*
 * Runs one table of argument lists through parse_options and compares the action, the option
 * values and the error message with what each row expects. A row travels from kCases through
 * ValuesIn into a single parameterized test body, so a new parsing rule needs only a new row. The
 * usage text is checked separately, against one exact string.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

using Action = ParseOutcome::Action;

// The message is compared for every row, so a Run or Help row must leave it empty. The data and
// tmpl fields count only when the action is not Error.
struct OptionCase {
  const char* what;
  std::vector<std::string> args;
  Action action;
  std::string data;
  std::string tmpl;
  std::string message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OptionCase& c, std::ostream* os) {
  *os << c.what;
}

// Rows pin where parsing stops as well as what it yields: {"x", "-bogus"} is a Run because the
// unknown option lies behind the stop, while {"-x", "-h"} is an Error because the failure comes
// before the help request. Help keeps values already read, so {"-data", "d", "-help"} still
// expects "d".
const OptionCase kCases[] = {
    {"no arguments", {}, Action::Run, "", "", ""},
    {"one dash, separate value", {"-data", "a.yaml"}, Action::Run, "a.yaml", "", ""},
    {"two dashes, separate value", {"--template", "t"}, Action::Run, "", "t", ""},
    {"both options", {"-data", "d", "--template=t"}, Action::Run, "d", "t", ""},
    {"value split at the first equals", {"-data=a=b=c"}, Action::Run, "a=b=c", "", ""},
    {"explicitly empty value", {"-data="}, Action::Run, "", "", ""},
    {"next argument taken whatever it looks like", {"-data", "-h"}, Action::Run, "-h", "", ""},
    {"value that looks like an option, then a path",
     {"-data", "-template", "t.tmpl"},
     Action::Run,
     "-template",
     "",
     ""},
    {"last occurrence wins", {"-data", "a", "-data=b"}, Action::Run, "b", "", ""},
    {"stop at a non-option", {"-data", "d", "x", "-template", "t"}, Action::Run, "d", "", ""},
    {"stop at a lone dash", {"-", "-data", "d"}, Action::Run, "", "", ""},
    {"stop at an empty argument", {"", "-data", "d"}, Action::Run, "", "", ""},
    {"double dash consumed and stops", {"--", "-data", "d"}, Action::Run, "", "", ""},
    {"nothing after the stop is read", {"x", "-bogus"}, Action::Run, "", "", ""},
    {"help -h", {"-h"}, Action::Help, "", "", ""},
    {"help --help", {"--help"}, Action::Help, "", "", ""},
    {"help --h with value", {"--h=1"}, Action::Help, "", "", ""},
    {"help -help after an option", {"-data", "d", "-help"}, Action::Help, "d", "", ""},
    {"names are case-sensitive",
     {"-Data", "d"},
     Action::Error,
     "",
     "",
     "flag provided but not defined: -Data"},
    {"undefined option shows its name without value",
     {"--nope=1"},
     Action::Error,
     "",
     "",
     "flag provided but not defined: -nope"},
    {"missing value", {"-data"}, Action::Error, "", "", "flag needs an argument: -data"},
    {"missing value, two dashes",
     {"-data", "d", "--template"},
     Action::Error,
     "",
     "",
     "flag needs an argument: -template"},
    {"three dashes", {"---data", "d"}, Action::Error, "", "", "bad flag syntax: ---data"},
    {"dash then equals", {"-=x"}, Action::Error, "", "", "bad flag syntax: -=x"},
    {"two dashes then equals", {"--=x"}, Action::Error, "", "", "bad flag syntax: --=x"},
    {"first error wins",
     {"-x", "---y"},
     Action::Error,
     "",
     "",
     "flag provided but not defined: -x"},
    {"error before help", {"-x", "-h"}, Action::Error, "", "", "flag provided but not defined: -x"},
};

class ParseOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(ParseOptions, GivesActionValuesAndMessage) {
  const OptionCase& c = GetParam();
  ParseOutcome outcome = parse_options(c.args);
  EXPECT_EQ(outcome.action, c.action);
  EXPECT_EQ(outcome.message, c.message);
  // After an error the values are left open: {"-data", "d", "--template"} fails on its second
  // option, and its row makes no claim about the "d" before it.
  if (c.action != Action::Error) {
    EXPECT_EQ(outcome.options.data_path, c.data);
    EXPECT_EQ(outcome.options.template_path, c.tmpl);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ParseOptions, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OptionCase>& case_info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs distinct names, so two descriptions must still differ after the
                           // replacement: "help -h" becomes "help__h".
                           std::string name;
                           for (char ch : std::string(case_info.param.what)) {
                             // The cast matters because std::isalnum is undefined for a negative
                             // char other than EOF.
                             name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch
                                                                                         : '_');
                           }
                           return name;
                         });

// The path in the program name must survive whole, and each description line starts with four
// blanks and a tab.
TEST(UsageText, ListsOptionsInOrderWithTheProgramNameAsInvoked) {
  EXPECT_EQ(usage_text("./bin/psapgen"),
            "Usage of ./bin/psapgen:\n"
            "  -data string\n"
            "    \tPath to the YAML data file\n"
            "  -template string\n"
            "    \tPath to the YAML template file\n");
}

}  // namespace
}  // namespace cli
