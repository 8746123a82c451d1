// The run sequence up to the output stage: options, reading and decoding the
// site data, loading the template, and the entries and statuses of each
// failure. Nothing may be printed on standard output or created when a run
// stops before the output stage.
#include <gtest/gtest.h>

#include "harness.h"

namespace e2e {
namespace {

// The first line carries the name the program was started with, so tests that compare this text
// must pass psapgen as argv[0].
const char kUsage[] =
    "Usage of psapgen:\n"
    "  -data string\n"
    "    \tPath to the YAML data file\n"
    "  -template string\n"
    "    \tPath to the YAML template file\n";

// One row is one run: its files are written, the program is started with its arguments, and the
// status and the whole of standard error must match.
struct SequenceCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // written before the run
  std::vector<std::string> args;
  int status;
  std::string err;  // standard error after normalisation; standard output must stay empty
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << c.name;
}

// This must stay above kCases, which copies it: objects at namespace scope in one file are
// initialised in the order of their definitions.
const std::string kSite = fixture("site.yaml");
// The cases below expect this line before each failure to load the template, also when a path was
// given but the file is missing or does not parse.
const std::string kNoTemplate = "[log] No template name provided. Usage: -template <path>\n";

const SequenceCase kCases[] = {
    {"NoArguments", {}, {}, 1, "[log] YAML file path is required\n"},
    {"ExplicitlyEmptyData", {}, {"-data="}, 1, "[log] YAML file path is required\n"},
    {"OnlyTemplate", {{"t", "x"}}, {"-template", "t"}, 1, "[log] YAML file path is required\n"},
    {"DataMissing",
     {},
     {"-data", "nope.yaml"},
     1,
     "[log] open nope.yaml: No such file or directory\n"},
    {"DataMissingAndNoTemplate",
     {},
     {"--data=nope.yaml"},
     1,
     "[log] open nope.yaml: No such file or directory\n"},
    {"DataIsAFolder", {{"dir/x", ""}}, {"-data", "dir"}, 1, "[log] read dir: Is a directory\n"},
    {"DataUndecodable",
     {{"bad.yaml", "- a\n- b\n"}},
     {"-data", "bad.yaml"},
     1,
     "[log] yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into yamlDataStruct\n"},
    {"TemplateNotGiven",
     {{"s.yaml", kSite}},
     {"-data", "s.yaml"},
     1,
     kNoTemplate + "[log] open : No such file or directory\n"},
    {"TemplateMissing",
     {{"s.yaml", kSite}},
     {"-data", "s.yaml", "-template", "t/none.tmpl"},
     1,
     kNoTemplate + "[log] open t/none.tmpl: No such file or directory\n"},
    {"TemplateSyntaxError",
     {{"s.yaml", kSite}, {"dir/bad.tmpl", "a\n{{if .X}}\n"}},
     {"-data", "s.yaml", "-template", "dir/bad.tmpl"},
     1,
     kNoTemplate + "[log] template: bad.tmpl:3: unexpected EOF\n"},
    {"TemplateUndefinedFunction",
     {{"s.yaml", kSite}, {"t", "{{nosuch 1}}"}},
     {"-data", "s.yaml", "-template", "t"},
     1,
     kNoTemplate + "[log] template: t:1: function \"nosuch\" not defined\n"},
    {"ValueLooksLikeOptionThenPath",
     {{"s.yaml", kSite}, {"t", "x"}},
     {"-data", "-template", "t"},
     1,
     "[log] open -template: No such file or directory\n"},
    {"ArgumentsAfterNonOptionIgnored",
     {{"s.yaml", kSite}, {"t", "x"}},
     {"-data", "s.yaml", "stop", "-template", "t"},
     1,
     kNoTemplate + "[log] open : No such file or directory\n"},
    // The template is loaded, and fails, before the render model is derived.
    {"ShortAddressListAndNoTemplate",
     {{"s.yaml", "psap:dns:name: x\n"}},
     {"-data", "s.yaml"},
     1,
     kNoTemplate + "[log] open : No such file or directory\n"},
    {"ShortAddressList",
     {{"s.yaml", "psap:dns:name: x\n"}, {"t", "x"}},
     {"-data", "s.yaml", "-template", "t"},
     1,
     "[log] site data: sbc:network needs at least 2 entries, it has 0\n"},
};

class RunSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(RunSequence, StopsWithTheEntriesAndStatus) {
  const SequenceCase& c = GetParam();
  Scratch scratch;
  for (const auto& [path, content] : c.files) scratch.write(path, content);
  // The input files are part of this listing, so the comparison at the end covers both new files
  // and lost inputs.
  std::vector<std::string> before = scratch.listing();

  // The relative paths in the table work because the run starts in the scratch folder that holds
  // the files.
  RunResult result = scratch.run(c.args);

  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(scratch.listing(), before) << "a failed run left files behind";
}

INSTANTIATE_TEST_SUITE_P(Table, RunSequence, testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// These rows need no input files, because the run ends while it reads its options.
struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  // Asking for help gives 0 and a wrong option gives 2, which keeps both apart from the 1 of a run
  // that fails later.
  int status;
  std::string err;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OptionCase& c, std::ostream* os) {
  *os << c.name;
}

// Options are read in order and help ends the reading: "--help=yes" hides the missing value of the
// -data after it. HelpAfterData names a file that does not exist and still succeeds, so no data is
// opened before all options are read. An unknown option is reported without its value, as -verbose
// and not -verbose=1.
const OptionCase kOptionCases[] = {
    {"ShortHelp", {"-h"}, 0, kUsage},
    {"LongHelpWithValue", {"--help=yes", "-data"}, 0, kUsage},
    {"HelpAfterData", {"-data", "x", "-help"}, 0, kUsage},
    {"DataWithoutValue", {"-data"}, 2, std::string("flag needs an argument: -data\n") + kUsage},
    {"UndefinedOption",
     {"-verbose=1"},
     2,
     std::string("flag provided but not defined: -verbose\n") + kUsage},
    {"ThreeDashes", {"---data=x"}, 2, std::string("bad flag syntax: ---data=x\n") + kUsage},
};

class OptionErrors : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionErrors, PrintUsageOnStandardErrorOnly) {
  if (wrapped()) GTEST_SKIP() << "a wrapper chooses argv[0] itself";
  const OptionCase& c = GetParam();
  Scratch scratch;
  // The name is fixed here because the usage text repeats it, and the real path of the program
  // depends on the build.
  RunResult result = scratch.run(c.args, {.argv0 = "psapgen"});
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(Table, OptionErrors, testing::ValuesIn(kOptionCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(Usage, NamesTheProgramExactlyAsInvoked) {
  if (wrapped()) GTEST_SKIP() << "a wrapper chooses argv[0] itself";
  Scratch scratch;
  // The given name differs from the program actually started, and its folders must show up
  // unchanged in the first line of the usage text, not be cut to the last component.
  RunResult result = scratch.run({"-h"}, {.argv0 = "./some/dir/psapgen-x"});
  EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "Usage of ./some/dir/psapgen-x:");
}

}  // namespace
}  // namespace e2e
