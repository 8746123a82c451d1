// The output stage: the client folder, the two node files, what is printed
// on standard output, and every way the stage can fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

// The two fixtures hold the unedited inputs and are shared by the tests, so a test that needs
// another site or template edits a copy or appends to it. The expected texts below depend on the
// addresses and names in them, so a change to either fixture has to be carried into those texts.
const std::string kSite = fixture("site.yaml");
const std::string kTemplate = fixture("node.tmpl");
using namespace fixture_site;  // kFirst, kSecond, kLargeComment

// What node.tmpl renders for the node `host`, printed whole as `current`.
std::string expected_node_file(const std::string& host, const std::string& current) {
  // The sbc and srx lines list the whole site and are the same in both node files. What tells the
  // files apart is the heading and the `current` line, so a rendering that mixes up the nodes
  // shows there.
  return "# " + host + "\nzone: acme.example.net\ncurrent: " + current +
         "\nsbc 1: sbc0-psap1.acme.example.net fd00:10::11 10.0.0.11\n"
         "sbc 2: sbc1-psap1.acme.example.net fd00:10::12 10.0.0.12\n"
         "srx 1: srx1 fd00:10::1/64 10.0.0.1/24 []\n"
         "srx 2: srx2 fd00:10::2/64 10.0.0.2/24 []\n";
}

// What node.tmpl renders for each node.
const std::string kFirstNodeFile = expected_node_file(
    "sbc0-psap1.acme.example.net",
    "{1 sbc0-psap1.acme.example.net fd00:10::11/64 10.0.0.11/24 fd00:10::11 10.0.0.11}");
// The index counts from 1, so sbc1 has index 2 and the addresses ending in 12. The two addresses
// come first with their prefix length and then without it.
const std::string kSecondNodeFile = expected_node_file(
    "sbc1-psap1.acme.example.net",
    "{2 sbc1-psap1.acme.example.net fd00:10::12/64 10.0.0.12/24 fd00:10::12 10.0.0.12}");

// Each test gets its own fixture object and with it a fresh scratch folder. The inputs lie under
// in/, apart from the acme folder that the run creates, so a test can prepare or inspect the
// output without touching them.
class NodeFiles : public testing::Test {
 protected:
  void SetUp() override {
    scratch.write("in/site.yaml", kSite);
    scratch.write("in/node.tmpl", kTemplate);
  }
  // The input paths are absolute, so they still hold when a test starts the program in another
  // working directory. A test that needs another input overwrites the file under in/ before
  // calling this.
  RunResult run(const RunOptions& options = {}) {
    return scratch.run(
        {"-data", scratch.path() + "/in/site.yaml", "-template", scratch.path() + "/in/node.tmpl"},
        options);
  }
  Scratch scratch;
};

// The paths are announced in node order, after the time line. In the expected texts {utc} stands
// for the time of the run and {cwd} for the scratch folder, as both change from run to run.
TEST_F(NodeFiles, HappyPathPrintsThreeLinesAndRendersEachNode) {
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "{utc}\nCreate file: {cwd}/" + kFirst + "\nCreate file: {cwd}/" + kSecond + "\n");
  EXPECT_EQ(scratch.read(kFirst), kFirstNodeFile);
  EXPECT_EQ(scratch.read(kSecond), kSecondNodeFile);
}

// PWD names the same folder as the real working directory but by another path, and the printed
// paths must keep the spelling from PWD.
TEST_F(NodeFiles, WorkingDirectoryFromPwdThroughASymbolicLink) {
  std::filesystem::create_directory(scratch.path() + "/real");
  std::filesystem::create_directory_symlink(scratch.path() + "/real", scratch.path() + "/link");
  RunResult result = run({.cwd = scratch.path() + "/real", .pwd = scratch.path() + "/link"});
  EXPECT_EQ(result.status, 0);
  // {cwd} is the scratch folder here too, not the directory the program runs in, which is why the
  // link name follows it.
  EXPECT_EQ(result.out, "{utc}\nCreate file: {cwd}/link/" + kFirst + "\nCreate file: {cwd}/link/" +
                            kSecond + "\n");
  // The file is looked up through the real folder, which shows that the printed link path leads to
  // the same place.
  EXPECT_TRUE(scratch.exists("real/" + kFirst));
}

TEST_F(NodeFiles, StaleOrRelativePwdFallsBackToTheSystemsPath) {
  // Three values that must not be believed: an absolute folder that exists but is not the working
  // directory, a path that is not absolute, and a path that does not exist. Each run writes over
  // the files of the one before.
  for (const std::string& pwd :
       {std::string("/"), std::string("relative/dir"), scratch.path() + "/gone"}) {
    RunResult result = run({.pwd = pwd});
    EXPECT_EQ(result.status, 0) << pwd;
    EXPECT_EQ(result.out,
              "{utc}\nCreate file: {cwd}/" + kFirst + "\nCreate file: {cwd}/" + kSecond + "\n")
        << pwd;
  }
}

TEST_F(NodeFiles, TruncatesExistingNodeFilesAndLeavesOthersAlone) {
  // The old content is far longer than a rendered node file. If the file were opened without
  // truncation, it would begin with the new text but keep its 100000 bytes, so both the start and
  // the size are checked.
  scratch.write(kFirst, std::string(100000, 'x'));
  scratch.write("acme/other.yaml", "keep");
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(scratch.read(kFirst).substr(0, 2), "# ");
  EXPECT_LT(scratch.read(kFirst).size(), 1000u) << "the old content was not truncated";
  EXPECT_EQ(scratch.read("acme/other.yaml"), "keep");
}

TEST_F(NodeFiles, EmptyClientWritesIntoTheWorkingDirectory) {
  std::string site = kSite;
  // 16 is the length of "zel:client: acme", so exactly that text is replaced by an empty quoted
  // value.
  site.replace(site.find("zel:client: acme"), 16, "zel:client: \"\"");
  scratch.write("in/site.yaml", site);
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  // The empty client leaves its mark twice: the folder part between the two slashes is empty, and
  // so is the label between the two dots of the host name. The doubled slash is harmless to the
  // system, and the files land in the scratch folder itself.
  EXPECT_EQ(result.out,
            "{utc}\nCreate file: {cwd}//sbc0-psap1..example.net.yaml\n"
            "Create file: {cwd}//sbc1-psap1..example.net.yaml\n");
  EXPECT_TRUE(scratch.exists("sbc0-psap1..example.net.yaml"));
  EXPECT_TRUE(scratch.exists("sbc1-psap1..example.net.yaml"));
}

TEST_F(NodeFiles, CreatesTheClientFolderAndFilesWithModesReducedByTheMask) {
  RunResult result = run();
  ASSERT_EQ(result.status, 0);
  // The mask can be read through umask only by setting it, so it is set to 0 and put back at once.
  // With the mask 022 the file is expected to have 0666 & ~022 = 0644 and the folder 0755.
  mode_t mask = umask(0);
  umask(mask);
  struct stat info {};
  ASSERT_EQ(stat((scratch.path() + "/" + kFirst).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
  ASSERT_EQ(stat((scratch.path() + "/acme").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0777 & ~mask);
}

// Under a mask other than the usual 022, fixed modes such as 0755 and 0644
// would show.
TEST_F(NodeFiles, CreatesTheClientFolderAndFilesWithTheFullModesLessAnUnusualMask) {
  // The mask belongs to the whole process and is inherited by the programs it starts, so setting
  // it here reaches the run.
  const mode_t saved = umask(002);
  RunResult result = run();
  // Restored before the first ASSERT, which would leave the function on failure and let the mask
  // leak into later tests.
  umask(saved);
  ASSERT_EQ(result.status, 0) << result.err;
  struct stat info {};
  for (const std::string& file : {kFirst, kSecond}) {
    ASSERT_EQ(stat((scratch.path() + "/" + file).c_str(), &info), 0) << file;
    // 0666 less 002 is 0664, and 0777 less 002 is 0775 for the folder below. Files created with a
    // fixed 0644 would fail here, although they pass under 022.
    EXPECT_EQ(info.st_mode & 0777, 0664u) << file;
  }
  ASSERT_EQ(stat((scratch.path() + "/acme").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0775u);
}

TEST_F(NodeFiles, PlainFileInPlaceOfTheClientFolder) {
  scratch.write("acme", "not a folder");
  // Both output streams share one pipe, so the combined text also proves the order of log lines
  // and printed lines, which two separate captures could not.
  RunResult result = run({.one_pipe = true});
  EXPECT_EQ(result.status, 1);
  // The failed mkdir is logged but does not end the run. The first path is still announced, and it
  // is the failed open that stops the program, before the second path is printed.
  EXPECT_EQ(result.combined,
            "{utc}\n"
            "[log] create dir:  mkdir {cwd}/acme: Not a directory\n"
            "Create file: {cwd}/" +
                kFirst +
                "\n"
                "[log] create file:  open {cwd}/" +
                kFirst + ": Not a directory\n");
}

TEST_F(NodeFiles, SecondNodeFileCannotBeCreated) {
  // This makes a folder with the name of the second node file, and the acme folder above it on the
  // way.
  std::filesystem::create_directories(scratch.path() + "/" + kSecond);
  RunResult result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "{utc}\nCreate file: {cwd}/" + kFirst + "\nCreate file: {cwd}/" + kSecond + "\n");
  EXPECT_EQ(result.err, "[log] create file:  open {cwd}/" + kSecond + ": Is a directory\n");
  // An empty first file shows that both files are opened before any rendering starts.
  EXPECT_EQ(scratch.read(kFirst), "") << "the first file is created and stays empty";
}

TEST_F(NodeFiles, RenderingFailureKeepsWhatCameBeforeAndLeavesTheSecondEmpty) {
  // The second template line asks for a field that does not exist, while the first one renders.
  // The reported column counts bytes from 0: "ip: " and "{{" take 6, hence 2:6.
  scratch.write("in/node.tmpl", "host: {{.SbcCurrent.Hostname}}\nip: {{.SbcCurrent.IP6}}\n");
  RunResult result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "[log] template: node.tmpl:2:6: executing \"node.tmpl\" at <.SbcCurrent.IP6>: "
            "can't evaluate field IP6 in type nodeData\n");
  // Text before the failing action stays in the file, including the "ip: " on the same line. The
  // second file was already created but the run stops before its rendering.
  EXPECT_EQ(scratch.read(kFirst), "host: sbc0-psap1.acme.example.net\nip: ");
  EXPECT_EQ(scratch.read(kSecond), "");
}

// Both failures are told: the lost standard output lines first, then the
// failure that ends the run.
TEST_F(NodeFiles, StandardOutputFailureBesideARenderingFailureIsLoggedFirst) {
  scratch.write("in/node.tmpl", "ip: {{.SbcCurrent.IP6}}\n");
  // Each write to /dev/full fails with "No space left on device", so the printed lines are lost
  // while the node files can still be written.
  RunResult result = run({.stdout_file = "/dev/full"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "[log] write standard output: No space left on device\n"
            "[log] template: node.tmpl:1:6: executing \"node.tmpl\" at <.SbcCurrent.IP6>: "
            "can't evaluate field IP6 in type nodeData\n");
}

TEST_F(NodeFiles, WriteFailureNamesThePath) {
  std::filesystem::create_directory(scratch.path() + "/acme");
  // Opening the link succeeds and the write fails, which sets this apart from the failures to
  // create a file. The message must give the name of the node file, not the device behind the
  // link.
  std::filesystem::create_symlink("/dev/full", scratch.path() + "/" + kFirst);
  RunResult result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "[log] write {cwd}/" + kFirst + ": No space left on device\n");
}

// The text before a failing action is written first: when that write fails,
// its error is the run's, also for the text of a large template.
TEST_F(NodeFiles, WriteFailureBeforeAFailingActionIsTheOneReported) {
  // The template holds both failures: the host line cannot be written to the full device, and the
  // line after it names an unknown field.
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "large template" : "small template");
    scratch.write("in/node.tmpl", "host: {{.SbcCurrent.Hostname}}\nip: {{.SbcCurrent.IP6}}\n" +
                                      (large ? kLargeComment : std::string()));
    // Unlike create_directory in the other tests, this is also written for the second round, in
    // which the folder is there already.
    std::filesystem::create_directories(scratch.path() + "/acme");
    // This removes the link itself and not its target. Without it, creating the link again in the
    // second round would throw because the name is taken.
    std::filesystem::remove(scratch.path() + "/" + kFirst);
    std::filesystem::create_symlink("/dev/full", scratch.path() + "/" + kFirst);
    RunResult result = run();
    EXPECT_EQ(result.status, 1);
    // The whole error text is compared, so a template error logged beside the write error would
    // fail the test.
    EXPECT_EQ(result.err, "[log] write {cwd}/" + kFirst + ": No space left on device\n");
  }
}

// The counterpart of the blocked second file: when the first one cannot be opened, the second is
// neither announced nor created.
TEST_F(NodeFiles, FolderInPlaceOfTheFirstNodeFile) {
  std::filesystem::create_directories(scratch.path() + "/" + kFirst);
  RunResult result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "{utc}\nCreate file: {cwd}/" + kFirst + "\n");
  EXPECT_EQ(result.err, "[log] create file:  open {cwd}/" + kFirst + ": Is a directory\n");
  EXPECT_FALSE(scratch.exists(kSecond));
}

TEST_F(NodeFiles, RemovedWorkingDirectoryIsRefusedBeforeAnythingIsPrinted) {
  if (wrapped()) GTEST_SKIP() << "a wrapper cannot start in a removed folder";
  std::filesystem::create_directory(scratch.path() + "/doomed");
  // The program starts in a folder that is then gone, so asking for the working directory fails.
  // Even the time line is missing from the output, as this check comes before it.
  RunResult result = run({.cwd = scratch.path() + "/doomed", .remove_cwd = true});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "[log] working directory: No such file or directory\n");
}

// A template of more than 1 MiB renders its node files in turn like any
// other: each holds its node, a failure stops the run there, and one file
// under both names holds the second rendering alone.
TEST_F(NodeFiles, LargeTemplateRendersEachNode) {
  // The appended comment makes the template large without adding output, so the expected files are
  // the same as for the small template.
  scratch.write("in/node.tmpl", kTemplate + kLargeComment);
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(scratch.read(kFirst), kFirstNodeFile);
  EXPECT_EQ(scratch.read(kSecond), kSecondNodeFile);
}

TEST_F(NodeFiles, LargeTemplateFailingForTheFirstNodeLeavesTheSecondEmpty) {
  // The comment comes after the failing action, so the position 2:6 and the kept text match those
  // of the small template.
  scratch.write("in/node.tmpl",
                "host: {{.SbcCurrent.Hostname}}\nip: {{.SbcCurrent.IP6}}\n" + kLargeComment);
  RunResult result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "[log] template: node.tmpl:2:6: executing \"node.tmpl\" at <.SbcCurrent.IP6>: "
            "can't evaluate field IP6 in type nodeData\n");
  EXPECT_EQ(scratch.read(kFirst), "host: sbc0-psap1.acme.example.net\nip: ");
  EXPECT_EQ(scratch.read(kSecond), "");
}

TEST_F(NodeFiles, LargeTemplateFailingForTheSecondNodeOnly) {
  // The condition lets the unknown field be reached for the node with index 2 alone. Its column is
  // 29 because "{{if eq .SbcCurrent.Idx 2}}" takes 27 bytes and the next "{{" takes 2.
  scratch.write("in/node.tmpl",
                "host: {{.SbcCurrent.Hostname}}\n{{if eq .SbcCurrent.Idx 2}}{{.SbcCurrent.IP6}}"
                "{{end}}done\n" +
                    kLargeComment);
  RunResult result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "[log] template: node.tmpl:2:29: executing \"node.tmpl\" at <.SbcCurrent.IP6>: "
            "can't evaluate field IP6 in type nodeData\n");
  // The first file is complete, with an empty result where the condition was false. The second
  // ends just before the failing action, so it has the host line but no "done".
  EXPECT_EQ(scratch.read(kFirst), "host: sbc0-psap1.acme.example.net\ndone\n");
  EXPECT_EQ(scratch.read(kSecond), "host: sbc1-psap1.acme.example.net\n");
}

TEST_F(NodeFiles, LargeTemplateWriteFailureNamesThePath) {
  scratch.write("in/node.tmpl", kTemplate + kLargeComment);
  std::filesystem::create_directory(scratch.path() + "/acme");
  std::filesystem::create_symlink("/dev/full", scratch.path() + "/" + kFirst);
  RunResult result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "[log] write {cwd}/" + kFirst + ": No space left on device\n");
  // The failed write ends the run before the second node is rendered.
  EXPECT_EQ(scratch.read(kSecond), "");
}

TEST_F(NodeFiles, LargeTemplateWithBothNodeFilesOneFileHoldsTheSecondNode) {
  scratch.write("in/node.tmpl", kTemplate + kLargeComment);
  std::filesystem::create_directory(scratch.path() + "/acme");
  // The link points at a file that does not exist yet. Opening the first node file creates it, and
  // opening the second then reaches the same file through the link.
  std::filesystem::create_symlink(scratch.path() + "/" + kFirst, scratch.path() + "/" + kSecond);
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(scratch.read(kFirst), kSecondNodeFile);
}

// Two names of one file: the file holds the second node's rendering alone,
// also when the first one was longer (written over it, the second would
// leave the first one's end behind).
struct OneFileCase {
  // Also becomes the last part of the test's name, so it must be unique in the table and consist
  // of letters and digits.
  const char* name;
  bool large_template;
  bool hard_link;
};

// Names the case in test listings.
void PrintTo(const OneFileCase& c, std::ostream* os) {
  *os << c.name;
}

// Takes the scratch folder and the prepared inputs from NodeFiles and adds the parameter.
class OneFileUnderBothNames : public NodeFiles, public testing::WithParamInterface<OneFileCase> {};

TEST_P(OneFileUnderBothNames, HoldsTheSecondRenderingAlone) {
  // The first node renders to 31 bytes and the second to the 7 bytes of "second\n". If the second
  // were merely written over the first, 24 bytes of the longer text would remain after it.
  const std::string shorter_second =
      "{{if eq .SbcCurrent.Idx 1}}the first node, written longer{{else}}second{{end}}\n";
  scratch.write("in/node.tmpl", shorter_second + (GetParam().large_template ? kLargeComment : ""));
  const std::string first = scratch.path() + "/" + kFirst;
  const std::string second = scratch.path() + "/" + kSecond;
  std::filesystem::create_directory(scratch.path() + "/acme");
  if (GetParam().hard_link) {
    // A hard link needs an existing file, so an empty one is written first. A symbolic link may
    // point at a name that is still missing.
    scratch.write(kFirst, "");
    std::filesystem::create_hard_link(first, second);
  } else {
    std::filesystem::create_symlink(first, second);
  }
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(scratch.read(kFirst), "second\n");
}

// All four combinations of link kind and template size are listed.
INSTANTIATE_TEST_SUITE_P(Table, OneFileUnderBothNames,
                         testing::Values(OneFileCase{"SymbolicLink", false, false},
                                         OneFileCase{"HardLink", false, true},
                                         OneFileCase{"SymbolicLinkLargeTemplate", true, false},
                                         OneFileCase{"HardLinkLargeTemplate", true, true}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// A named pipe as a node file is written only while a reader has it open:
// with none, the run would be the pipe's only reader and its text would be
// lost at exit, or fill the pipe and wait for ever.
TEST_F(NodeFiles, NamedPipeWithoutAReaderCannotBeCreated) {
  std::filesystem::create_directory(scratch.path() + "/acme");
  ASSERT_EQ(mkfifo((scratch.path() + "/" + kFirst).c_str(), 0666), 0);
  RunResult result = run();
  EXPECT_EQ(result.status, 1);
  // This is the system's text for ENXIO, which an open for writing that does not wait gives on a
  // pipe without a reader. A waiting open would hang the test here instead.
  EXPECT_EQ(result.err,
            "[log] create file:  open {cwd}/" + kFirst + ": No such device or address\n");
  EXPECT_FALSE(scratch.exists(kSecond));
}

TEST_F(NodeFiles, NamedPipeWithAReaderReceivesTheNodeFile) {
  std::filesystem::create_directory(scratch.path() + "/acme");
  const std::string pipe_path = scratch.path() + "/" + kFirst;
  ASSERT_EQ(mkfifo(pipe_path.c_str(), 0666), 0);
  // Opened before the run; the node file is far smaller than the pipe holds.
  const int reader = open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RunResult result = run();
  // The bytes stay in the pipe after the writer has ended because the reader is still open. They
  // can therefore be collected after the run, until read returns 0 for a pipe with no writer left.
  std::string received;
  char buffer[4096];
  for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) {
    received.append(buffer, static_cast<std::size_t>(n));
  }
  close(reader);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(received, kFirstNodeFile);
  EXPECT_EQ(scratch.read(kSecond), kSecondNodeFile);
}

// A node file larger than the pipe holds: the run waits for a reader that
// falls behind instead of failing the write.
TEST_F(NodeFiles, NamedPipeWithASlowReaderReceivesALargeNodeFile) {
  // The text has no actions, so it is rendered as it stands. At 200000 bytes it exceeds the 65536
  // that a Linux pipe holds by default, so the program cannot finish until someone reads.
  const std::string text(200000, 'x');
  scratch.write("in/node.tmpl", text);
  std::filesystem::create_directory(scratch.path() + "/acme");
  const std::string pipe_path = scratch.path() + "/" + kFirst;
  ASSERT_EQ(mkfifo(pipe_path.c_str(), 0666), 0);
  // Without O_NONBLOCK this open would wait for a writer, and the run that provides it has not
  // started yet.
  const int reader = open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // Tells the reading thread that the program has ended. The thread cannot learn this from read,
  // which returns 0 both before the program opens the pipe and after it closes it.
  std::atomic<bool> done{false};
  std::string received;
  std::thread slow_reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the pipe fills first
    char buffer[4096];
    for (;;) {
      // Loaded before draining, not after. If it is already true, all bytes were written earlier
      // and the loop below takes the rest. Checked after the drain, it could miss bytes that
      // arrived between the last read and the check.
      const bool last_round = done.load();
      // Ends on an empty pipe as well as on one without a writer, so leaving this loop does not
      // mean that the text is complete.
      for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(n));
      }
      if (last_round) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  RunResult result = run();
  done.store(true);
  // The thread must have ended before the descriptor it reads is closed and before `received` is
  // looked at here.
  slow_reader.join();
  close(reader);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(received.size(), text.size());
  EXPECT_EQ(received, text);
}

// One edit of the good site: the first occurrence of `from` is replaced by `to`, and `err` is the
// complete error output expected for the result.
struct RefusedSite {
  const char* name;
  std::string from, to;
  std::string err;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusedSite& c, std::ostream* os) {
  *os << c.name;
}

// The escapes in double quotes are for the YAML reader: "\\0" reaches the file as \0 and is
// decoded to a NUL byte there. A NUL gets the message about "/", while line feed, escape and
// carriage return get the one about control characters. The last case cuts out the second srx
// entry and matches up to "sbc:labels" to hit the end of that list.
const RefusedSite kRefused[] = {
    {"ClientEscapes", "zel:client: acme", "zel:client: ../x",
     "[log] site data: zel:client must not contain \"/\" or a NUL byte, or be \"..\"\n"},
    {"ClientIsDotDot", "zel:client: acme", "zel:client: '..'",
     "[log] site data: zel:client must not contain \"/\" or a NUL byte, or be \"..\"\n"},
    {"NameWithSlash", "psap:dns:name: psap1", "psap:dns:name: a/b",
     "[log] site data: psap:dns:name must not contain \"/\" or a NUL byte\n"},
    {"DomainWithNul", "psap:dns:domain: example.net", "psap:dns:domain: \"ex\\0ample\"",
     "[log] site data: psap:dns:domain must not contain \"/\" or a NUL byte\n"},
    {"ClientForgesALine", "zel:client: acme", "zel:client: \"x\\nCreate file: fake.yaml\"",
     "[log] site data: zel:client must not contain control characters\n"},
    {"NameWithEscape", "psap:dns:name: psap1", "psap:dns:name: \"a\\e[2Jb\"",
     "[log] site data: psap:dns:name must not contain control characters\n"},
    {"DomainWithCarriageReturn", "psap:dns:domain: example.net",
     "psap:dns:domain: \"example\\r.net\"",
     "[log] site data: psap:dns:domain must not contain control characters\n"},
    {"OneSrx", "  - ip6: fd00:10::2/64\n    ip4: 10.0.0.2/24\nsbc:labels", "sbc:labels",
     "[log] site data: srx:network needs at least 2 entries, it has 1\n"},
};

class RefusedSites : public testing::TestWithParam<RefusedSite> {};

TEST_P(RefusedSites, StopBeforeAnythingIsPrintedOrCreated) {
  const RefusedSite& c = GetParam();
  Scratch scratch;
  std::string site = kSite;
  // Stops with a clear failure when the fixture no longer contains the text to be replaced.
  // Otherwise the replace below would throw for a position past the end.
  ASSERT_NE(site.find(c.from), std::string::npos);
  site.replace(site.find(c.from), c.from.size(), c.to);
  scratch.write("site.yaml", site);
  scratch.write("node.tmpl", kTemplate);
  // Taken after the inputs are written, so an equal listing after the run means that neither the
  // client folder nor a node file was left behind.
  std::vector<std::string> before = scratch.listing();
  RunResult result = scratch.run({"-data", "site.yaml", "-template", "node.tmpl"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(scratch.listing(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedSites, testing::ValuesIn(kRefused),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace e2e
