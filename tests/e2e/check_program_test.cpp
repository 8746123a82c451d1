// psapgen-check, the real binary, on files: the examples are clean, broken
// templates and site files give their findings at their lines, renderings
// for a site name the site and the node, and --diff compares with a tree
// that psapgen itself wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "harness.h"

namespace e2e {
namespace {

// A path set at build time. Output that names a file under it carries this full path, because
// psapgen-check prints paths as they were given.
const std::string kExamples = PSAPGEN_EXAMPLES;
const std::string kUsageHint = "Try 'psapgen-check --help' for more information.\n";
// The node names double as file names: psapgen writes tree/acme/<node>.yaml for the client "acme".
// Expected outputs below list the first node before the second.
const std::string kFirstNode = "sbc0-psap1.acme.example.net";
const std::string kSecondNode = "sbc1-psap1.acme.example.net";

// `text` with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // If `from` does not occur, find gives npos and std::string::replace throws std::out_of_range. A
  // fixture that has drifted from a case thus fails it loudly instead of testing unchanged text.
  text.replace(text.find(from), from.size(), to);
  return text;
}

// The fixture template without what the checks warn of (it prints the
// always empty Ip6Nomask of the SRX nodes), so that only what a case adds
// is found.
std::string clean_node_template() {
  return replaced(fixture("node.tmpl"), " [{{.Ip6Nomask}}]", "");
}

// A scratch folder holding the fixture site (site.yaml) and template
// (node.tmpl); psapgen-check runs in it, so that paths are given relative.
class CheckProgram : public testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so a test may overwrite site.yaml or
  // node.tmpl without touching another test. BadSite does so with its own site file.
  void SetUp() override {
    scratch.write("site.yaml", fixture("site.yaml"));
    scratch.write("node.tmpl", clean_node_template());
  }
  // Nothing is asserted here: callers check the status, standard output and standard error
  // themselves, since a status of 1 or 2 is what many of them want.
  RunResult check(const std::vector<std::string>& args, const RunOptions& options = {}) const {
    return scratch.run_check(args, options);
  }
  // Has psapgen itself write the node files of `site` with `tmpl` into the
  // folder `tree`.
  void write_tree(const std::string& tree, const std::string& tmpl,
                  const std::string& site = "site.yaml") const {
    // The placeholder makes the folder exist before psapgen is started in it. It stays in the
    // tree, so the --diff tests also show that a file belonging to no node is passed over.
    scratch.write(tree + "/.keep", "");
    // psapgen writes below its working directory, here the tree, so the site and template need
    // absolute paths; names relative to the scratch folder would not be found from there.
    const RunResult written = scratch.run(
        {"-data", scratch.path() + "/" + site, "-template", scratch.path() + "/" + tmpl},
        {.cwd = scratch.path() + "/" + tree});
    // ASSERT_EQ can only stand in a function returning void, and on failure it leaves this helper,
    // not the test that called it.
    ASSERT_EQ(written.status, 0) << written.err;
  }
  Scratch scratch;
};

TEST_F(CheckProgram, TheExamplesAreClean) {
  const std::string tmpl = kExamples + "/sbc.yaml.tmpl";
  // The loop deduces its element type from the first list, which therefore spells it out; a nested
  // brace list has no type of its own. The first run checks the template alone, the second also
  // renders it for the example site.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{tmpl}, {tmpl, "--site", kExamples + "/site.yaml"}}) {
    const RunResult result = check(args);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(CheckProgram, ATemplateThatDoesNotLoadGivesItsLoadFailure) {
  // The name follows two braces on the second line, so it is at offset 2 and is reported as 2:3,
  // counted from 1. The subfolder shows that the path is printed as given, not cut to its last
  // part.
  scratch.write("sub/bad.tmpl", "line one\n{{nofunc .Client}}\n");
  const RunResult result = check({"sub/bad.tmpl"});
  EXPECT_EQ(result.status, 1);
  // Findings belong on standard output. Standard error is kept for trouble of the run itself, such
  // as wrong usage or a failed write.
  EXPECT_EQ(result.err, "");
  // psapgen's line and description, at the column of the offending name.
  EXPECT_EQ(result.out, "sub/bad.tmpl:2:3: error: function \"nofunc\" not defined\n");
}

TEST_F(CheckProgram, TemplatesAreReportedInTheOrderGiven) {
  scratch.write("bad.tmpl", "{{end}}");
  // Two kinds of file failure surround a parse failure: a missing file fails to open, while "/"
  // opens and then fails to be read. The good node.tmpl between them must add nothing and must not
  // end the run.
  const RunResult result = check({"missing.tmpl", "node.tmpl", "bad.tmpl", "/"});
  EXPECT_EQ(result.status, 1);
  const std::string missing = "missing.tmpl: error: open missing.tmpl: No such file or directory\n";
  ASSERT_TRUE(result.out.starts_with(missing)) << result.out;
  const std::size_t bad = result.out.find("bad.tmpl:1:");
  const std::size_t root = result.out.find("/: error: read /: Is a directory\n");
  EXPECT_NE(bad, std::string::npos) << result.out;
  // Without this check a missing entry for "/" would go unnoticed: npos is the largest value, so
  // the comparison below would still hold.
  EXPECT_NE(root, std::string::npos) << result.out;
  EXPECT_LT(bad, root);
}

struct SiteCase {
  const char* what;
  std::string site;      // the site data file
  std::string expected;  // the output, the file named site.yaml
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SiteCase. Otherwise a failing case would be shown as raw bytes.
void PrintTo(const SiteCase& c, std::ostream* os) {
  *os << c.what;
}

// The fixture site with `from` replaced by `to`.
std::string site_with(const std::string& from, const std::string& to) {
  return replaced(fixture("site.yaml"), from, to);
}

// CheckProgram is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class BadSite : public CheckProgram, public testing::WithParamInterface<SiteCase> {};

// Each problem at its line, with psapgen's own text; nothing is rendered.
TEST_P(BadSite, GivesItsProblemsAtTheirLines) {
  // This replaces the good site file that SetUp wrote. The template is clean, so the whole output
  // has to come from the site file.
  scratch.write("site.yaml", GetParam().site);
  const RunResult result = check({"--site", "site.yaml", "node.tmpl"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, GetParam().expected);
  EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSite,
    testing::Values(
        SiteCase{"a syntax error", "psap:dns:name: a\n\tpsap:asn: 1\n",
                 "site.yaml:2: error: found a tab character that violates indentation\n"},
        SiteCase{"collected type failures",
                 replaced(site_with("zel:app:frr: yes", "zel:app:frr: maybe"), "ssh:key:name: ops",
                          "ssh:key:name: [a, b]"),
                 "site.yaml:4: error: cannot unmarshal !!seq into string\n"
                 "site.yaml:24: error: cannot unmarshal !!str `maybe` into bool\n"},
        SiteCase{"a repeated key", site_with("psap:asn: 65001\n", "psap:asn: 1\npsap:asn: 2\n"),
                 "site.yaml:4: error: mapping key \"psap:asn\" already defined at line 3\n"},
        SiteCase{"a short address list",
                 site_with("  - ip6: fd00:10::12/64\n    ip4: 10.0.0.12/24\n", ""),
                 "site.yaml:7: error: site data: sbc:network needs at least 2 entries, it has 1\n"},
        SiteCase{"an address list that is not written",
                 site_with("srx:network:\n  - ip6: fd00:10::1/64\n    ip4: 10.0.0.1/24\n"
                           "  - ip6: fd00:10::2/64\n    ip4: 10.0.0.2/24\n",
                           ""),
                 "site.yaml: error: site data: srx:network needs at least 2 entries, it has 0\n"},
        SiteCase{"a client that leads out of its folder",
                 site_with("zel:client: acme", "zel:client: a/b"),
                 "site.yaml:20: error: site data: zel:client must not contain \"/\" or a NUL "
                 "byte, or be \"..\"\n"}));

TEST_F(CheckProgram, ASiteFileThatCannotBeReadIsNamed) {
  // Both site files are reported in one run, in the order given. /dev/zero opens but never ends,
  // so reading must stop at a size limit instead of waiting for the end of the file.
  const RunResult result = check({"--site", "gone.yaml", "--site", "/dev/zero", "node.tmpl"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "gone.yaml: error: open gone.yaml: No such file or directory\n"
            "/dev/zero: error: read /dev/zero: file too large (more than 256 MiB)\n");
}

// A failure that only the site's values bring about: the check says what
// psapgen says, at the same place (its column counted from 1), for each
// node, naming the site and the node.
TEST_F(CheckProgram, ARenderingFailureIsPsapgensOwnForEachNode) {
  scratch.write("idx.tmpl", "ok\n  {{index .SbcData (len .Client)}}\n");
  // psapgen runs first and its message is taken over into the expectation, so the test compares
  // the two programs and holds no wording of its own.
  const RunResult psapgen =
      scratch.run({"-data", "site.yaml", "-template", "idx.tmpl"}, {.cwd = scratch.path()});
  ASSERT_EQ(psapgen.status, 1);
  const std::string prefix = "[log] template: idx.tmpl:2:4: ";
  ASSERT_TRUE(psapgen.err.starts_with(prefix)) << psapgen.err;
  // Cuts off the prefix and the final line break, hence the 1. The assertion above must come
  // first, since it proves that the prefix is there to be cut.
  const std::string description =
      psapgen.err.substr(prefix.size(), psapgen.err.size() - prefix.size() - 1);

  const RunResult result = check({"idx.tmpl", "--site=site.yaml"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "idx.tmpl:2:5: error: " + description + " (site site.yaml, node " +
                            kFirstNode + ")\nidx.tmpl:2:5: error: " + description +
                            " (site site.yaml, node " + kSecondNode + ")\n");
}

TEST_F(CheckProgram, EverySiteIsRunWithEveryTemplate) {
  // "ok" has length 2, the first index past a list of two, so this site fails at the very edge of
  // the range.
  scratch.write("other.yaml", site_with("zel:client: acme", "zel:client: ok"));
  scratch.write("idx.tmpl", "{{index .SbcData (len .Client)}}");
  // Options and templates are mixed on purpose: a site given after a template still applies to it,
  // and idx.tmpl is also run with the site named before it.
  const RunResult result =
      check({"--site", "site.yaml", "node.tmpl", "--site", "other.yaml", "idx.tmpl"});
  EXPECT_EQ(result.status, 1);
  // "acme" has four letters and fails; "ok" two, which also fails; both nodes each.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 4) << result.out;
  // For one template the sites follow in the order given: the last node of site.yaml comes before
  // anything from other.yaml.
  EXPECT_LT(result.out.find("site site.yaml, node sbc1"), result.out.find("site other.yaml"));
}

// The same template and site give the same bytes in both programs, and a node file that matches
// leaves no trace in the output and a status of 0.
TEST_F(CheckProgram, NoDifferenceFromTheTreePsapgenWrote) {
  write_tree("tree", "node.tmpl");
  const RunResult result = check({"--site", "site.yaml", "--diff", "tree", "node.tmpl"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

// The line that differs between the two node files, indexed by node. The lines in kSbcLines are
// the same in both.
const std::string kCurrentLine[] = {
    "current: {1 sbc0-psap1.acme.example.net fd00:10::11/64 10.0.0.11/24 fd00:10::11 10.0.0.11}\n",
    "current: {2 sbc1-psap1.acme.example.net fd00:10::12/64 10.0.0.12/24 fd00:10::12 10.0.0.12}\n"};
const std::string kSbcLines =
    "sbc 1: sbc0-psap1.acme.example.net fd00:10::11 10.0.0.11\n"
    "sbc 2: sbc1-psap1.acme.example.net fd00:10::12 10.0.0.12\n";

TEST_F(CheckProgram, AChangedTemplateGivesTheUnifiedDiffOfEachNodeFile) {
  write_tree("tree", "node.tmpl");
  std::string changed = clean_node_template();
  // The 5 is the length of "zone:". Only its first occurrence is renamed, which changes one line
  // of each rendered file.
  changed.replace(changed.find("zone:"), 5, "domain:");
  scratch.write("changed.tmpl", changed);
  const RunResult result = check({"--site", "site.yaml", "--diff", "tree", "changed.tmpl"});
  EXPECT_EQ(result.status, 1);
  std::string expected;
  for (int node = 0; node < 2; ++node) {
    const std::string path = "tree/acme/" + (node == 0 ? kFirstNode : kSecondNode) + ".yaml";
    expected += "--- " + path + "\t(on disk)\n+++ " + path +
                "\t(rendered from changed.tmpl with site site.yaml)\n"
                "@@ -1,5 +1,5 @@\n # " +
                (node == 0 ? kFirstNode : kSecondNode) +
                "\n-zone: acme.example.net\n+domain: acme.example.net\n " + kCurrentLine[node] +
                " " + kSbcLines.substr(0, kSbcLines.find('\n') + 1) + " " +
                kSbcLines.substr(kSbcLines.find('\n') + 1);
  }
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
}

TEST_F(CheckProgram, AMissingNodeFileIsAllAdded) {
  write_tree("tree", "node.tmpl");
  const std::string second = "tree/acme/" + kSecondNode + ".yaml";
  // Read before the file is removed, since these bytes are what the diff must show as added.
  const std::string content = scratch.read(second);
  std::filesystem::remove(scratch.path() + "/" + second);
  const RunResult result = check({"--site", "site.yaml", "--diff", "tree", "node.tmpl"});
  EXPECT_EQ(result.status, 1);
  std::string added;
  for (std::size_t at = 0; at < content.size();) {
    // Takes one line together with its line break. The loop relies on the content ending in a line
    // break: without one, find gives npos and the sum wraps to 0, so `at` would not move on.
    const std::size_t end = content.find('\n', at) + 1;
    added += '+';
    added.append(content, at, end - at);
    at = end;
  }
  // The old side is empty, written as start 0 and count 0, and the new side holds all seven lines.
  // The first node's file is still in place and unchanged, so it adds nothing.
  EXPECT_EQ(result.out, "--- " + second + "\t(missing)\n+++ " + second +
                            "\t(rendered from node.tmpl with site site.yaml)\n@@ -0,0 +1,7 @@\n" +
                            added);
}

TEST_F(CheckProgram, ANodeFileThatCannotBeReadIsAnError) {
  write_tree("tree", "node.tmpl");
  const std::string first = "tree/acme/" + kFirstNode + ".yaml";
  std::filesystem::remove(scratch.path() + "/" + first);
  // A folder under the file's name exists but cannot be read as a file, so it must be an error and
  // not count as missing. Unlike a file without read permission, this also fails for root.
  std::filesystem::create_directory(scratch.path() + "/" + first);
  // The short forms -s and -d stand in for --site and --diff here.
  const RunResult result = check({"-s", "site.yaml", "-d", "tree", "node.tmpl"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, first + ": error: read " + first + ": Is a directory\n");
}

TEST_F(CheckProgram, AFinalLineWithoutALineBreakIsMarked) {
  write_tree("tree", "node.tmpl");
  // One line without a final line break, set against the seven lines on disk.
  scratch.write("short.tmpl", "# {{.SbcCurrent.Hostname}}");
  const RunResult result = check({"--site", "site.yaml", "--diff", "tree", "short.tmpl"});
  EXPECT_EQ(result.status, 1);
  const std::string first = "tree/acme/" + kFirstNode + ".yaml";
  ASSERT_TRUE(result.out.starts_with("--- " + first + "\t(on disk)\n")) << result.out;
  // A count of 1 is left out of a hunk header, so the new side is "+1" and not "+1,1". The first
  // line is removed and added again although its text is equal, because one has a line break and
  // the other has none.
  EXPECT_NE(result.out.find("@@ -1,7 +1 @@\n-# " + kFirstNode + "\n-zone: acme.example.net\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("+# " + kFirstNode + "\n\\ No newline at end of file\n"),
            std::string::npos)
      << result.out;
}

// The README shows the dry run of a changed example template; it must be
// what the binary prints, to the byte.
TEST_F(CheckProgram, TheReadmesDiffIsTheOneTheExampleGives) {
  const std::string readme = whole_file(PSAPGEN_README);
  const std::size_t begin = readme.find("--- current/cantonbe/");
  ASSERT_NE(begin, std::string::npos) << "the README shows no diff";
  // The excerpt runs from the first header to the "..." line that ends it in the README. `begin`
  // has to be checked before it is used as a position.
  const std::string shown = readme.substr(begin, readme.find("...\n", begin) - begin);
  // Ties the README's prose to the edit made below: if the text comes to describe another rename,
  // this test fails too.
  ASSERT_NE(readme.find("With `zone:` renamed `domain:` in a template"), std::string::npos);

  const std::string example = whole_file(kExamples + "/sbc.yaml.tmpl");
  scratch.write("sites/bern-north.yaml", whole_file(kExamples + "/site.yaml"));
  // The unchanged template gets another name because the diff header prints the name of the
  // changed one, which has to be sbc.yaml.tmpl as in the README. The site's path is in the header
  // too, hence sites/bern-north.yaml.
  scratch.write("example.tmpl", example);
  scratch.write("sbc.yaml.tmpl", replaced(example, "  zone: ", "  domain: "));
  write_tree("current", "example.tmpl", "sites/bern-north.yaml");
  const RunResult result =
      check({"--site", "sites/bern-north.yaml", "--diff", "current", "sbc.yaml.tmpl"});
  EXPECT_EQ(result.status, 1);
  // The README shows just the start of the diff, so the output is compared over that length.
  EXPECT_EQ(result.out.substr(0, shown.size()), shown);
}

TEST_F(CheckProgram, JsonIsOneDocumentOfEveryFinding) {
  write_tree("tree", "node.tmpl");
  scratch.write("bad.tmpl", "{{end}}");
  scratch.write("short.yaml", site_with("  - ip6: fd00:10::12/64\n    ip4: 10.0.0.12/24\n", ""));
  std::string changed = clean_node_template();
  changed.replace(changed.find("zone:"), 5, "domain:");
  scratch.write("changed.tmpl", changed);
  // Four findings are expected: bad.tmpl does not load, short.yaml lacks an address, and
  // changed.tmpl differs for the two nodes of site.yaml. The two broken inputs are not rendered
  // and do not stop the others.
  const std::vector<std::string> args = {"bad.tmpl", "changed.tmpl", "--site", "short.yaml",
                                         "--site",   "site.yaml",    "--diff", "tree"};
  std::vector<std::string> json_args = args;
  // The plain arguments are kept for a second run in text form, which the end of this test
  // compares with the JSON.
  json_args.insert(json_args.begin(), "--format=json");
  const RunResult result = check(json_args);
  EXPECT_EQ(result.status, 1);
  const nlohmann::json report = nlohmann::json::parse(result.out);
  ASSERT_TRUE(report.is_array());
  // Must stop the test on failure: indexing a const JSON array past its end is undefined
  // behaviour.
  ASSERT_EQ(report.size(), 4U) << result.out;
  EXPECT_EQ(report[0]["file"], "bad.tmpl");
  EXPECT_EQ(report[0]["check"], "load");
  EXPECT_EQ(report[0]["line"], 1);
  // Comparing the whole object also pins which keys there are: an unknown column is null and not
  // left out, notes is present even when empty, and there is no diff key.
  EXPECT_EQ(report[1], nlohmann::json::parse(R"({"file": "short.yaml", "line": 7,
      "column": null, "severity": "error", "check": "site-data",
      "message": "site data: sbc:network needs at least 2 entries, it has 1", "notes": []})"));
  const std::string first = "tree/acme/" + kFirstNode + ".yaml";
  EXPECT_EQ(report[2]["file"], first);
  EXPECT_EQ(report[2]["check"], "diff");
  EXPECT_EQ(report[2]["severity"], "error");
  // A diff concerns the whole file, so it has no line of its own.
  EXPECT_TRUE(report[2]["line"].is_null());
  // The diff is the one the text form prints.
  const RunResult text = check(args);
  const std::string diff = report[2]["diff"];
  const std::string second_diff = report[3]["diff"];
  // Searching for the two diffs joined together shows that the text form prints them back to back
  // with nothing between.
  EXPECT_NE(text.out.find(diff + second_diff), std::string::npos) << text.out;
}

// The text form prints nothing when all is well, but an empty output is not valid JSON, so this
// form still gives a document.
TEST_F(CheckProgram, JsonOfNothingFoundIsAnEmptyArray) {
  const RunResult result = check({"--format", "json", "node.tmpl", "--site", "site.yaml"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "[]\n");
}

// `message` holds the middle part alone; the test adds the program name before it and the hint
// after it.
struct UsageCase {
  const char* what;
  std::vector<std::string> args;
  std::string message;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << c.what;
}

class UsageError : public CheckProgram, public testing::WithParamInterface<UsageCase> {};

// Status 2 keeps wrong usage apart from status 1, which stands for findings and failed runs.
// Standard output stays empty, so a reader of the report is not handed a usage message.
TEST_P(UsageError, StatusTwoWithTheMessageAndAHint) {
  const RunResult result = check(GetParam().args);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "psapgen-check: " + GetParam().message + "\n" + kUsageHint);
}

// "-template" with one dash is read as a group of short options, so the complaint is about its
// first letter, t. "--site" comes last in its case, so that no argument is left to be its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageError,
    testing::Values(
        UsageCase{"no arguments", {}, "no template given"},
        UsageCase{"an unknown option", {"--strict", "node.tmpl"}, "unrecognized option '--strict'"},
        UsageCase{"psapgen's option", {"-template", "node.tmpl"}, "invalid option -- 't'"},
        UsageCase{
            "a missing value", {"node.tmpl", "--site"}, "option '--site' requires an argument"},
        UsageCase{"diff without a site",
                  {"--diff", "tree", "node.tmpl"},
                  "--diff needs --site: the node files to compare are rendered for a site"},
        UsageCase{"an unknown format",
                  {"--format=yaml", "node.tmpl"},
                  "unknown format 'yaml' (text or json)"}));

TEST_F(CheckProgram, HelpAndVersion) {
  // Neither option needs a template, although a run without arguments is a usage error.
  const RunResult help = check({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: psapgen-check [OPTION]... TEMPLATE...\n")) << help.out;
  EXPECT_EQ(help.err, "");
  const RunResult version = check({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("psapgen-check (psapgen) ") + PSAPGEN_VERSION + "\n");
}

// Never a signal: a reader that leaves, a full disk and closed streams all
// end in a status.
TEST_F(CheckProgram, AFailingStandardOutputIsReported) {
  scratch.write("bad.tmpl", "{{end}}");
  // Writes to /dev/full fail with "no space left". The finding in bad.tmpl gives status 1 anyway,
  // so it is the message that shows the failed write was noticed.
  const RunResult full = check({"bad.tmpl"}, {.stdout_file = "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "psapgen-check: write standard output: No space left on device\n");
  // The reader leaves before taking a line. --help would otherwise end with 0, so here the status
  // itself comes from the failed write, and the message shows it was an error and not a SIGPIPE.
  const RunResult gone = check({"--help"}, {.stdout_lines = 0});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err, "psapgen-check: write standard output: Broken pipe\n");
  // With both streams closed no message can arrive, so the status is all that is left to check.
  const RunResult closed = check({"bad.tmpl"}, {.close_stdout = true, .close_stderr = true});
  EXPECT_EQ(closed.status, 1);
  // A clean template prints nothing, so a closed standard output does no harm and the status stays
  // 0.
  const RunResult clean = check({"node.tmpl"}, {.close_stdin = true, .close_stdout = true});
  EXPECT_EQ(clean.status, 0);
}

// Memory that runs out at any allocation: a report, or one message that
// memory ran out, and status 1; never an abort.
TEST_F(CheckProgram, MemoryThatRunsOutAtAnyAllocation) {
  if (!limits_apply() || failing_allocator().empty()) {
    GTEST_SKIP() << "no preloaded allocator under sanitizers or a wrapper";
  }
  write_tree("tree", "node.tmpl");
  // The added line makes even a run that completes report a difference. Status 1 is therefore
  // right for all outcomes, which lets the loop assert it without knowing whether memory ran out.
  scratch.write("changed.tmpl", clean_node_template() + "more\n");
  // Steps of 7 sample the range with 1, 8, 15 and so on up to 1996, which makes 286 runs instead
  // of 1999.
  for (int from = 1; from < 2000; from += 7) {
    // The failing allocator is preloaded into this run alone; the tree was written beforehand with
    // normal memory. The processor limit ends a run that would loop after a failed allocation.
    const RunResult result = check({"changed.tmpl", "--site", "site.yaml", "--diff", "tree"},
                                   {.cpu_seconds = 10,
                                    .environment = {"LD_PRELOAD=" + failing_allocator(),
                                                    "PSAPGEN_FAIL_FROM=" + std::to_string(from)}});
    ASSERT_EQ(result.status, 1) << "failing from allocation " << from << ": " << result.err;
    // Running out may show as a finding within the report or as the sole message on standard
    // error. The second form is compared whole, so further text there would fail.
    const bool reported = result.out.find("out of memory") != std::string::npos ||
                          result.err == "psapgen-check: out of memory\n";
    // Covers a run that gets through in spite of the allocator: the diff with the added line is
    // there and nothing was complained of.
    const bool complete = result.out.find("+more\n") != std::string::npos && result.err.empty();
    EXPECT_TRUE(reported || complete) << "failing from allocation " << from << ":\n"
                                      << result.out << result.err;
  }
}

// The typed checks of the templates find, in every branch and before any
// rendering, what a rendering would fail on.
class TypedChecks : public CheckProgram {
 protected:
  // examples/sbc.yaml.tmpl with its first .SbcCurrent.Ip6 (line 14, column
  // 11 from 0) written .SbcCurrent.IP6, as the README shows.
  void write_misspelt_example() const {
    std::string tmpl = whole_file(kExamples + "/sbc.yaml.tmpl");
    // The 15 is the length of ".SbcCurrent.Ip6". The new text is just as long, so no later column
    // moves.
    tmpl.replace(tmpl.find(".SbcCurrent.Ip6"), 15, ".SbcCurrent.IP6");
    scratch.write("sbc.yaml.tmpl", tmpl);
  }
};

TEST_F(TypedChecks, AMisspeltFieldIsFoundWhereTheRenderingWouldFail) {
  write_misspelt_example();
  // No site is given, so this comes from the field names and types alone, without any values.
  const RunResult result = check({"sbc.yaml.tmpl"});
  EXPECT_EQ(result.status, 1);
  // The note repeats the position of its error, offset 11 counted from 1.
  const std::string expected =
      "sbc.yaml.tmpl:14:12: error: can't evaluate field IP6 in type nodeData\n"
      "sbc.yaml.tmpl:14:12: note: did you mean Ip6?\n";
  EXPECT_EQ(result.out, expected);
  // As the README shows it.
  EXPECT_NE(whole_file(PSAPGEN_README).find("$ psapgen-check sbc.yaml.tmpl\n" + expected + "```"),
            std::string::npos);
}

TEST_F(TypedChecks, AMistakeInABranchTheSiteSkipsIsFoundAllTheSame) {
  // The fixture's addresses are set, so renderings take the first branch. The misspelt field
  // starts at offset 51 (22 for the if, 19 for the field, 8 for the else and 2 braces), which is
  // column 52.
  const std::string tmpl =
      "{{if .SbcCurrent.Ip4}}{{.SbcCurrent.Ip4}}{{else}}{{.SbcCurrent.Hostnme}}{{end}}\n";
  scratch.write("branch.tmpl", tmpl);
  const RunResult result = check({"branch.tmpl", "--site", "site.yaml"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.starts_with(
      "branch.tmpl:1:" + std::to_string(tmpl.find(".SbcCurrent.Hostnme") + 1) +
      ": error: can't evaluate field Hostnme in type nodeData"))
      << result.out;
  // The renderings for the site never reach the else branch.
  EXPECT_EQ(result.out.find("(site site.yaml"), std::string::npos) << result.out;
}

TEST_F(TypedChecks, StaticFindingsComeBeforeTheRenderingsThatFailOnThem) {
  write_misspelt_example();
  const RunResult result = check({"sbc.yaml.tmpl", "--site", kExamples + "/site.yaml"});
  EXPECT_EQ(result.status, 1);
  const std::size_t statically = result.out.find("sbc.yaml.tmpl:14:12: error: can't evaluate");
  // A rendering failure differs from the static one by the "executing ... at" part and by naming
  // the site and node, so the two searches cannot find the same line.
  const std::size_t rendered = result.out.find(
      "sbc.yaml.tmpl:14:12: error: executing \"sbc.yaml.tmpl\" at <.SbcCurrent.IP6>: can't "
      "evaluate field IP6 in type nodeData (site " +
      kExamples + "/site.yaml, node sbc0-bern-north.cantonbe.psap.example.ch)\n");
  // Position 0 means the static finding opens the output, so the rendering failure found below can
  // only come after it.
  EXPECT_EQ(statically, 0U) << result.out;
  EXPECT_NE(rendered, std::string::npos) << result.out;
}

TEST_F(TypedChecks, JsonNamesTheCheck) {
  write_misspelt_example();
  const RunResult result = check({"--format=json", "sbc.yaml.tmpl"});
  EXPECT_EQ(result.status, 1);
  const nlohmann::json report = nlohmann::json::parse(result.out);
  // The array must be known to hold something before its first element is read.
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report[0]["check"], "field");
  EXPECT_EQ(report[0]["line"], 14);
  EXPECT_EQ(report[0]["column"], 12);
}

}  // namespace
}  // namespace e2e
