/*
 * Checks how command line arguments become an action, options and an error message. Each row of a
 * table goes through parse_options once, and the result is compared field by field with the row.
 * Two plain tests follow, one for parsing again after an error and one for the usage and version
 * texts.
 */
#include "check/options.h"

#include <gtest/gtest.h>

namespace check {
namespace {

using Action = ParseOutcome::Action;

// One command line and what it must give. The members after `action` have defaults, so a row stops
// at the last one that matters to it. Since `message` comes last, a row that expects an error has
// to spell out every member before it.
struct OptionCase {
  const char* what;
  std::vector<std::string> args;
  Action action;
  std::vector<std::string> templates = {};
  std::vector<std::string> sites = {};
  std::optional<std::string> diff_tree = std::nullopt;
  Format format = Format::Text;
  // Compared for every row, so a row that leaves it out demands an empty message.
  std::string message = {};
};

// GoogleTest finds this by argument lookup and shows a failing row by its description instead of
// dumping its bytes.
void PrintTo(const OptionCase& c, std::ostream* os) {
  *os << c.what;
}

// The rows initialize OptionCase by position, so a new member in its middle shifts them all. For
// example, "--d=o" is a prefix of --diff alone and must give the diff folder "o", while "--sight"
// is no prefix of --site and must be refused. In "text after json" the expected format is the
// default, which shows that the later option replaced the earlier one.
const OptionCase kCases[] = {
    {"one template", {"t.tmpl"}, Action::Run, {"t.tmpl"}},
    {"templates in order", {"b.tmpl", "a.tmpl"}, Action::Run, {"b.tmpl", "a.tmpl"}},
    {"sites in order, separate values",
     {"--site", "a.yaml", "t", "--site", "b.yaml"},
     Action::Run,
     {"t"},
     {"a.yaml", "b.yaml"}},
    {"site after an equals sign and as a short option",
     {"--site=a.yaml", "-s", "b.yaml", "-sc.yaml", "t"},
     Action::Run,
     {"t"},
     {"a.yaml", "b.yaml", "c.yaml"}},
    {"unique abbreviations", {"--si", "a.yaml", "--d=o", "t"}, Action::Run, {"t"}, {"a.yaml"}, "o"},
    {"diff with a site", {"-s", "a", "--diff", "out", "t"}, Action::Run, {"t"}, {"a"}, "out"},
    {"the last diff folder counts",
     {"-s", "a", "-d", "x", "--diff=y", "t"},
     Action::Run,
     {"t"},
     {"a"},
     "y"},
    {"json", {"--format", "json", "t"}, Action::Run, {"t"}, {}, std::nullopt, Format::Json},
    {"text after json", {"--format=json", "-f", "text", "t"}, Action::Run, {"t"}},
    {"templates after --, even with dashes", {"--", "--site", "-x"}, Action::Run, {"--site", "-x"}},
    {"a lone dash is a template", {"-"}, Action::Run, {"-"}},
    {"help", {"--help"}, Action::Help},
    {"help wins over a missing template", {"-h"}, Action::Help},
    {"help after other options", {"t", "--site", "s", "--help"}, Action::Help},
    {"version", {"--version"}, Action::Version},
    {"short version", {"-V"}, Action::Version},
    {"no arguments",
     {},
     Action::UsageError,
     {},
     {},
     std::nullopt,
     Format::Text,
     "no template given"},
    {"options only",
     {"--site", "a.yaml"},
     Action::UsageError,
     {},
     {},
     std::nullopt,
     Format::Text,
     "no template given"},
    {"diff without a site",
     {"--diff", "out", "t"},
     Action::UsageError,
     {},
     {},
     std::nullopt,
     Format::Text,
     "--diff needs --site: the node files to compare are rendered for a site"},
    {"an empty diff folder",
     {"-s", "a", "--diff=", "t"},
     Action::UsageError,
     {},
     {},
     std::nullopt,
     Format::Text,
     "--diff needs a folder"},
    {"an unknown format",
     {"--format", "xml", "t"},
     Action::UsageError,
     {},
     {},
     std::nullopt,
     Format::Text,
     "unknown format 'xml' (text or json)"},
    {"an unknown long option",
     {"--sight", "a", "t"},
     Action::UsageError,
     {},
     {},
     std::nullopt,
     Format::Text,
     "unrecognized option '--sight'"},
    {"an unknown long option with a value",
     {"--colour=auto", "t"},
     Action::UsageError,
     {},
     {},
     std::nullopt,
     Format::Text,
     "unrecognized option '--colour=auto'"},
    {"an unknown short option",
     {"-x", "t"},
     Action::UsageError,
     {},
     {},
     std::nullopt,
     Format::Text,
     "invalid option -- 'x'"},
    {"a long option without its value",
     {"t", "--site"},
     Action::UsageError,
     {},
     {},
     std::nullopt,
     Format::Text,
     "option '--site' requires an argument"},
    {"a short option without its value",
     {"t", "-d"},
     Action::UsageError,
     {},
     {},
     std::nullopt,
     Format::Text,
     "option requires an argument -- 'd'"},
    {"a value for an option that takes none",
     {"--version=2", "t"},
     Action::UsageError,
     {},
     {},
     std::nullopt,
     Format::Text,
     "option '--version' doesn't allow an argument"},
};

class ParseOptions : public testing::TestWithParam<OptionCase> {};

// The action and message are checked for every row, the options only for rows that run.
TEST_P(ParseOptions, GivesTheExpectedOutcome) {
  const OptionCase& c = GetParam();
  const ParseOutcome outcome = parse_options(c.args);
  EXPECT_EQ(outcome.action, c.action);
  EXPECT_EQ(outcome.message, c.message);
  // For help, version and usage errors the parsed options are left unchecked, so those rows
  // promise nothing about them.
  if (c.action != Action::Run) return;
  EXPECT_EQ(outcome.options.templates, c.templates);
  EXPECT_EQ(outcome.options.sites, c.sites);
  // Compares optionals: without --diff the result must be nullopt, and an empty string would fail.
  EXPECT_EQ(outcome.options.diff_tree, c.diff_tree);
  EXPECT_EQ(outcome.options.format, c.format);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseOptions, testing::ValuesIn(kCases));

// The table's tests run under the name Cases/ParseOptions, so this plain test can use the suite
// name too. The failing parse has to come first, or there would be no left-over position to trip
// on.
TEST(ParseOptions, ParsesAgainAfterAnError) {
  // getopt_long keeps its position between calls; each parse starts afresh.
  EXPECT_EQ(parse_options(std::vector<std::string>{"-x"}).action, Action::UsageError);
  EXPECT_EQ(parse_options(std::vector<std::string>{"t"}).options.templates,
            std::vector<std::string>{"t"});
}

TEST(UsageText, NamesEveryOption) {
  const std::string usage = usage_text();
  for (const char* option :
       {"--site=FILE", "--diff=DIR", "--format=FORMAT", "--help", "--version"}) {
    // Looks for the option's spelling anywhere in the text, so the layout and wording around it
    // may change freely.
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(version_text("1.2.3"), "psapgen-check (psapgen) 1.2.3\n");
}

}  // namespace
}  // namespace check
