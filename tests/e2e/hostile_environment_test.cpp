// Runs in environments that operators meet every day and attackers set up
// on purpose: closed or broken standard streams, tight memory and stack
// limits, endless or huge inputs. Each ends in success or in a clear entry
// and a failure status, never in a signal, a truncated node file or a false
// success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

const std::string kSite = std::string(PSAPGEN_EXAMPLES) + "/site.yaml";
const std::string kTemplate = std::string(PSAPGEN_EXAMPLES) + "/sbc.yaml.tmpl";
const std::string kFirst = "cantonbe/sbc0-bern-north.cantonbe.psap.example.ch.yaml";
const std::string kSecond = "cantonbe/sbc1-bern-north.cantonbe.psap.example.ch.yaml";
constexpr int kExitFailure = 1;

// The node files of a normal run of the examples, for comparison.
class ExampleRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Scratch reference;
    RunResult result = reference.run({"-data", kSite, "-template", kTemplate});
    ASSERT_EQ(result.status, 0) << result.err;
    first_ = new std::string(reference.read(kFirst));
    second_ = new std::string(reference.read(kSecond));
  }
  static void TearDownTestSuite() {
    delete first_;
    delete second_;
  }

  RunResult run(const RunOptions& options) const {
    return scratch.run({"-data", kSite, "-template", kTemplate}, options);
  }
  void expect_complete_node_files() const {
    EXPECT_EQ(scratch.read(kFirst), *first_);
    EXPECT_EQ(scratch.read(kSecond), *second_);
  }

  Scratch scratch;
  static std::string* first_;
  static std::string* second_;
};

std::string* ExampleRun::first_ = nullptr;
std::string* ExampleRun::second_ = nullptr;

// Standard output closed by its reader before the first line: the files are
// still written whole, and the run ends with one entry and status 1.
TEST_F(ExampleRun, ABrokenPipeOnStandardOutputFailsTheRunAfterBothFiles) {
  RunResult result = run({.stdout_lines = 0});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.err, "[log] write standard output: Broken pipe\n");
  expect_complete_node_files();
}

// As `psapgen ... | head -n1`: whenever the reader leaves, no node file is
// ever short, and a run that lost lines says so.
TEST_F(ExampleRun, AReaderThatLeavesAfterOneLineNeverCostsANodeFile) {
  for (int round = 0; round < 20; ++round) {
    RunResult result = run({.stdout_lines = 1});
    ASSERT_EQ(result.out, "{utc}\n");
    if (result.status != 0) {
      ASSERT_EQ(result.status, kExitFailure);
      ASSERT_EQ(result.err, "[log] write standard output: Broken pipe\n");
    }
    expect_complete_node_files();
    if (HasFailure()) return;
  }
}

TEST_F(ExampleRun, StandardOutputOnAFullDiskFailsTheRunAfterBothFiles) {
  RunResult result = run({.stdout_file = "/dev/full"});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.err, "[log] write standard output: No space left on device\n");
  expect_complete_node_files();
}

// A node file larger than the file size limit: the write that passes it
// fails like any other write, instead of the signal ending the process.
TEST(FileSizeLimit, FailsTheWriteWithAnEntry) {
  Scratch scratch;
  scratch.write("node.tmpl", std::string(3000, 'x'));
  RunResult result = scratch.run({"-data", kSite, "-template", "node.tmpl"}, {.file_size_kib = 1});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.err, "[log] write {cwd}/" + kFirst + ": File too large\n");
  EXPECT_EQ(scratch.read(kFirst), std::string(1024, 'x'));
  EXPECT_EQ(scratch.read(kSecond), "");
}

struct ClosedStreams {
  const char* name;
  bool in, out, err;
};

void PrintTo(const ClosedStreams& c, std::ostream* os) {
  *os << c.name;
}

class ClosedStandardStreams : public ExampleRun,
                              public testing::WithParamInterface<ClosedStreams> {};

// A closed standard stream must not lend its number to a node file, where
// the progress lines or an entry would end up.
TEST_P(ClosedStandardStreams, LeaveTheNodeFilesAsANormalRunWrites) {
  const ClosedStreams& c = GetParam();
  RunResult result = run({.close_stdin = c.in, .close_stdout = c.out, .close_stderr = c.err});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, c.out ? ""
                              : "{utc}\nCreate file: {cwd}/" + kFirst + "\nCreate file: {cwd}/" +
                                    kSecond + "\n");
  EXPECT_EQ(result.err, "");
  expect_complete_node_files();
}

INSTANTIATE_TEST_SUITE_P(Table, ClosedStandardStreams,
                         testing::Values(ClosedStreams{"Input", true, false, false},
                                         ClosedStreams{"Output", false, true, false},
                                         ClosedStreams{"Error", false, false, true},
                                         ClosedStreams{"All", true, true, true}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// A template that fails only when it renders the second node.
const char kFailsOnSecondNode[] =
    "first line\n{{if eq .SbcCurrent.Idx 2}}{{.NoSuchField}}{{end}}last line\n";

TEST(ClosedStandardError, KeepsTheErrorEntryOutOfTheFirstNodeFile) {
  Scratch scratch;
  scratch.write("node.tmpl", kFailsOnSecondNode);
  RunResult result =
      scratch.run({"-data", kSite, "-template", "node.tmpl"}, {.close_stderr = true});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(scratch.read(kFirst), "first line\nlast line\n");
  EXPECT_EQ(scratch.read(kSecond), "first line\n");
}

// Reading stops at a bound, so that an endless or huge input ends with a
// clear entry instead of exhausting memory.
TEST(EndlessInput, DevZeroAsSiteDataIsTooLarge) {
  Scratch scratch;
  RunResult result = scratch.run({"-data", "/dev/zero", "-template", kTemplate});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "[log] read /dev/zero: file too large (more than 256 MiB)\n");
  EXPECT_EQ(scratch.listing(), std::vector<std::string>{});
}

TEST(EndlessInput, DevZeroAsTemplateIsTooLarge) {
  Scratch scratch;
  RunResult result = scratch.run({"-data", kSite, "-template", "/dev/zero"});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "[log] No template name provided. Usage: -template <path>\n"
            "[log] read /dev/zero: file too large (more than 256 MiB)\n");
}

// A run whose site data `name` is a sparse file of `size` NUL bytes.
RunResult run_on_sparse_site(Scratch& scratch, const std::string& name, off_t size) {
  scratch.write(name, "");
  EXPECT_EQ(truncate((scratch.path() + "/" + name).c_str(), size), 0);
  return scratch.run({"-data", name, "-template", kTemplate});
}

TEST(EndlessInput, ARegularFileBeyondTheBoundIsRefusedUnread) {
  Scratch scratch;
  RunResult result = run_on_sparse_site(scratch, "huge.yaml", off_t{1} << 40);
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.err, "[log] read huge.yaml: file too large (more than 256 MiB)\n");
}

// The bound is inclusive: a file of exactly 256 MiB is read whole and goes on
// to be decoded (here its NUL bytes fail there).
TEST(EndlessInput, ARegularFileOfExactlyTheBoundIsRead) {
  Scratch scratch;
  RunResult result = run_on_sparse_site(scratch, "full.yaml", off_t{256} << 20);
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.err, "[log] yaml: control characters are not allowed\n");
}

// Process substitution, `-data <(generate-site)`, hands over a pipe that
// has no size and delivers its bytes as the writer makes them.
TEST(PipeInput, SiteDataFromAPipeIsReadWhole) {
  Scratch scratch;
  const std::string fifo = scratch.path() + "/site.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string site = whole_file(kSite);
  std::thread writer([&] {
    int fd = open(fifo.c_str(), O_WRONLY);
    for (char c : site) {
      if (write(fd, &c, 1) != 1) break;
    }
    close(fd);
  });
  RunResult result = scratch.run({"-data", "site.fifo", "-template", kTemplate});
  writer.join();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(scratch.exists(kFirst));
  EXPECT_TRUE(scratch.exists(kSecond));
}

// A small stack: the run succeeds or ends with a clear entry, never with a
// signal.
TEST_F(ExampleRun, SucceedsOnASmallStack) {
  if (!limits_apply()) GTEST_SKIP() << "limits do not apply under sanitizers or a wrapper";
  for (unsigned long kib : {128UL, 64UL}) {
    RunResult result = run({.stack_kib = kib});
    EXPECT_EQ(result.status, 0) << kib << " KiB: " << result.err;
    expect_complete_node_files();
  }
}

// The same with a template of more than 1 MiB.
TEST_F(ExampleRun, LargeTemplateSucceedsOnASmallStack) {
  if (!limits_apply()) GTEST_SKIP() << "limits do not apply under sanitizers or a wrapper";
  scratch.write("large.tmpl",
                whole_file(kTemplate) + "{{/*" + std::string(std::size_t{1} << 20, ' ') + "*/}}");
  for (unsigned long kib : {128UL, 64UL}) {
    RunResult result = scratch.run({"-data", kSite, "-template", "large.tmpl"}, {.stack_kib = kib});
    EXPECT_EQ(result.status, 0) << kib << " KiB: " << result.err;
    expect_complete_node_files();
  }
}

// Every allocation failure, whichever step meets it, ends the run with one
// entry and status 1. A large site data file, decoded under address space
// limits from far too small to enough, meets them in every step in turn.
TEST(TightMemory, EveryLimitEndsInSuccessOrInOneEntry) {
  if (!limits_apply()) GTEST_SKIP() << "limits do not apply under sanitizers or a wrapper";
  Scratch scratch;
  std::string site = whole_file(kSite);
  std::string pairs;
  for (int i = 0; i < 400000; ++i) pairs += "  - {ip6: fd00::1/64, ip4: 10.0.0.1/24}\n";
  site.replace(site.find("srx:network:\n") + 13, 0, pairs);
  scratch.write("site.yaml", site);
  bool failed_once = false, succeeded_once = false;
  for (unsigned long mib = 8; mib <= 1024; mib *= 2) {
    RunResult result = scratch.run({"-data", "site.yaml", "-template", kTemplate},
                                   {.address_space_kib = mib << 10});
    if (result.status == 0) {
      succeeded_once = true;
      continue;
    }
    failed_once = true;
    EXPECT_EQ(result.status, kExitFailure) << mib << " MiB: " << result.err;
    EXPECT_EQ(result.err.rfind("[log] ", 0), 0u) << mib << " MiB: " << result.err;
    EXPECT_NE(result.err.find("out of memory"), std::string::npos) << mib << " MiB: " << result.err;
  }
  EXPECT_TRUE(failed_once);
  EXPECT_TRUE(succeeded_once);
}

// A template of more than 1 MiB under address space limits from far too
// small to enough: each run ends in complete files or in one entry, and a
// limit that is enough stays enough when it grows.
TEST_F(ExampleRun, LargeTemplateUnderTightMemoryFailsOrSucceedsAsLimitsGrow) {
  if (!limits_apply()) GTEST_SKIP() << "limits do not apply under sanitizers or a wrapper";
  scratch.write("large.tmpl",
                whole_file(kTemplate) + "{{/*" + std::string(std::size_t{1} << 20, ' ') + "*/}}");
  bool succeeded_before = false;
  for (unsigned long mib = 4; mib <= 256; mib *= 2) {
    RunResult result =
        scratch.run({"-data", kSite, "-template", "large.tmpl"}, {.address_space_kib = mib << 10});
    if (result.status == 0) {
      succeeded_before = true;
      expect_complete_node_files();
      continue;
    }
    EXPECT_FALSE(succeeded_before) << mib << " MiB failed after a smaller limit succeeded";
    EXPECT_EQ(result.status, kExitFailure) << mib << " MiB: " << result.err;
    EXPECT_NE(result.err.find("out of memory"), std::string::npos) << mib << " MiB: " << result.err;
  }
  EXPECT_TRUE(succeeded_before);
}

TEST(TightMemory, ReadingALargeFileNamesTheStep) {
  if (!limits_apply()) GTEST_SKIP() << "limits do not apply under sanitizers or a wrapper";
  Scratch scratch;
  scratch.write("site.yaml", std::string(std::size_t{64} << 20, '#'));
  RunResult result =
      scratch.run({"-data", "site.yaml", "-template", kTemplate}, {.address_space_kib = 32 << 10});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.err, "[log] out of memory while reading the site data\n");
}

}  // namespace
}  // namespace e2e
