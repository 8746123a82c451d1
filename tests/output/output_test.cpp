/*
 * Checks the code that puts generated text on disk and on standard output, along with the helpers
 * for timestamps, the working directory and folders. The tests use real descriptors and read files
 * back through separate streams, so they see what has reached the system and not what an object
 * still holds. Failures are provoked with /dev/full, with descriptors closed early and with paths
 * that cannot be made, and the whole error text is compared, path included. TZ, PWD and the file
 * mode mask belong to the whole process, so a test that changes one must not leave its setting to
 * the tests after it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "output/directories.h"
#include "output/file_sink.h"
#include "output/node_file.h"
#include "output/node_files.h"
#include "output/standard_output.h"
#include "scratch_folder.h"

namespace output {
namespace {

TEST(UtcTimestampLine, IsUtcWithLeadingZeros) {
  EXPECT_EQ(utc_timestamp_line(0), "1970-01-01 00:00:00\n");
  EXPECT_EQ(utc_timestamp_line(1700000000), "2023-11-14 22:13:20\n");
}

// The progress line is UTC whatever the local zone, which only the log
// entries follow.
TEST(UtcTimestampLine, IgnoresTheLocalTimeZone) {
  // The sign in a POSIX rule is reversed: CET-1 is one hour ahead of UTC, so a line in local time
  // would read 23:13:20.
  setenv("TZ", "CET-1", 1);  // POSIX rule: needs no zone database
  tzset();
  const std::string line = utc_timestamp_line(1700000000);
  unsetenv("TZ");
  // The C library keeps the zone it last read, so it has to be told again once TZ is gone.
  tzset();
  EXPECT_EQ(line, "2023-11-14 22:13:20\n");
}

// Sets PWD for one test and restores it.
class WorkingDirectory : public testing::Test {
 protected:
  void SetUp() override {
    const char* pwd = std::getenv("PWD");
    saved_ = pwd ? pwd : "";
    // Asked of the system and not of PWD, so it is the answer to expect when PWD is turned down.
    system_ = std::filesystem::current_path().string();
  }
  void TearDown() override { setenv("PWD", saved_.c_str(), 1); }
  std::string saved_;
  std::string system_;
};

TEST_F(WorkingDirectory, TakesPwdWhenItNamesTheCurrentDirectory) {
  // The added "/." names the same folder with a different text, so the result shows that PWD was
  // taken just as it stands.
  setenv("PWD", (system_ + "/.").c_str(), 1);
  EXPECT_EQ(working_directory().value(), system_ + "/.");
}

TEST_F(WorkingDirectory, FallsBackWhenPwdIsRelativeOrElsewhereOrUnset) {
  // "." names the current directory, but it is no absolute path.
  for (const char* pwd : {"relative", ".", "/", "/no/such/folder"}) {
    // Each value fails for its own reason: the first two are not absolute, "/" is a different
    // folder, and the last does not exist.
    setenv("PWD", pwd, 1);
    EXPECT_EQ(working_directory().value(), system_) << pwd;
  }
  unsetenv("PWD");
  EXPECT_EQ(working_directory().value(), system_);
}

// A scratch file whose content can be read at any time.
class ScratchFile : public testing::Test {
 protected:
  void SetUp() override {
    // mkstemp writes the final name over the X's, so this must be a writable array, and path_ can
    // be set only after the call.
    char pattern[] = "/tmp/psapgen-sink-XXXXXX";
    fd_ = mkstemp(pattern);
    ASSERT_GE(fd_, 0);
    path_ = pattern;
  }
  void TearDown() override {
    close(fd_);
    std::remove(path_.c_str());
  }
  // Opens the file anew by its path on each call, so it neither depends on nor moves the offset of
  // fd_.
  std::string content() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int fd_ = -1;
  std::string path_;
};

TEST_F(ScratchFile, FileSinkHoldsSmallWritesUntilFlushAndPassesEverythingInOrder) {
  FileSink sink(fd_, path_);
  ASSERT_TRUE(sink.write("a").ok());
  EXPECT_EQ(content(), "");  // held
  // Twice the capacity cannot fit in the buffer, whatever is already held.
  std::string big(2 * FileSink::kCapacity, 'b');
  ASSERT_TRUE(sink.write(big).ok());
  EXPECT_EQ(content(), "a" + big);  // what was held goes first, the big write through
  ASSERT_TRUE(sink.write("c").ok());
  EXPECT_EQ(content(), "a" + big);
  ASSERT_TRUE(sink.flush().ok());
  EXPECT_EQ(content(), "a" + big + "c");
}

TEST_F(ScratchFile, FileSinkWritesABlockOfABufferOrMoreAtOnceWhenNothingIsHeld) {
  FileSink sink(fd_, path_);
  // Exactly the capacity is the edge case: a write of this size goes straight through, while a
  // smaller one is held.
  const std::string block(FileSink::kCapacity, 'x');
  ASSERT_TRUE(sink.write(block).ok());
  EXPECT_EQ(content(), block);  // not held
  ASSERT_TRUE(sink.write("y").ok());
  ASSERT_TRUE(sink.write(block).ok());
  EXPECT_EQ(content(), block + "y" + block);  // the held byte first, then the block
  ASSERT_TRUE(sink.flush().ok());
  EXPECT_EQ(content(), block + "y" + block);
}

TEST(FileSink, ReportsAWriteFailureWithThePath) {
  // On Linux this device opens normally and fails each write with "No space left on device". The
  // path in the error is the one given to the sink, not the one opened here.
  int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  FileSink sink(fd, "/some/node.yaml");
  ASSERT_TRUE(sink.write("small").ok());  // still buffered
  base::Status flushed = sink.flush();
  ASSERT_FALSE(flushed.ok());
  EXPECT_EQ(flushed.error().text, "write /some/node.yaml: No space left on device");
  close(fd);
}

}  // namespace
}  // namespace output

namespace output {
namespace {

class NodeFileTest : public ScratchFolder {};

TEST_F(NodeFileTest, CreatesTruncatesAndClosesOnce) {
  const std::string path = dir_ + "/node.yaml";
  {
    std::FILE* old = std::fopen(path.c_str(), "w");
    std::fputs("old content", old);
    std::fclose(old);
  }
  base::Result<NodeFile> file = NodeFile::create(path);
  ASSERT_TRUE(file.ok()) << file.error().text;
  // Nothing has been written yet, so it is create itself that empties the old file.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_TRUE(file.value().close().ok());
  // A second close is reported as an error and not passed over.
  base::Status again = file.value().close();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().text, "close " + path + ": Bad file descriptor");
}

TEST_F(NodeFileTest, ReportsAFailedCloseWithThePath) {
  int fd = open((dir_ + "/x").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  NodeFile file(fd, "/site/node.yaml");
  ASSERT_EQ(close(fd), 0);  // behind its back: its own close now fails
  base::Status closed = file.close();
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().text, "close /site/node.yaml: Bad file descriptor");
}

TEST_F(NodeFileTest, AMovedFileIsClosedOnceByItsNewOwner) {
  base::Result<NodeFile> created = NodeFile::create(dir_ + "/a.yaml");
  ASSERT_TRUE(created.ok());
  // Noted before the move, so that it can be compared with the new owner's and probed after the
  // close.
  const int fd = created.value().fd();
  NodeFile moved = std::move(created).value();
  EXPECT_EQ(moved.fd(), fd);
  EXPECT_TRUE(moved.close().ok());
  // F_GETFD fails on a descriptor that is not open, which shows that the close reached the system.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST_F(NodeFileTest, ReportsACreateFailureWithThePath) {
  base::Result<NodeFile> file = NodeFile::create(dir_ + "/missing/node.yaml");
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error().text, "open " + dir_ + "/missing/node.yaml: No such file or directory");
}

TEST(StandardOutput, RemembersTheFirstFailureAndWritesNoMore) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // print returns no result here; a failure is found only by asking for status afterwards.
  StandardOutput out(fds[1]);
  out.print("first\n");
  EXPECT_TRUE(out.status().ok());
  ASSERT_EQ(close(fds[1]), 0);  // a later write goes to a closed descriptor
  out.print("second\n");
  out.print("third\n");
  ASSERT_FALSE(out.status().ok());
  EXPECT_EQ(out.status().error().text, "write standard output: Bad file descriptor");
  char buffer[64];
  // A pipe keeps its bytes after the write end is closed. The 6 bytes are "first\n", so that print
  // was passed on at once and nothing of the later two arrived.
  EXPECT_EQ(read(fds[0], buffer, sizeof buffer), 6);
  close(fds[0]);
}

}  // namespace
}  // namespace output

namespace output {
namespace {

class Directories : public NodeFileTest {};

TEST_F(Directories, CreatesEveryMissingParent) {
  ASSERT_TRUE(make_directories(dir_ + "/a/b/c").ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/a/b/c"));
}

// Each folder made on the way, not only the last, gets 0777 less the mask;
// a mask other than the usual 022 tells that apart from a fixed 0755.
TEST_F(Directories, GivesEveryFolderItMakesTheFullModeLessTheMask) {
  const mode_t saved = umask(002);
  base::Status made = make_directories(dir_ + "/a/b/c");
  // Restored before the ASSERT, which could otherwise leave the test with the changed mask still
  // in force.
  umask(saved);
  ASSERT_TRUE(made.ok()) << made.error().text;
  for (const char* folder : {"/a", "/a/b", "/a/b/c"}) {
    struct stat info {};
    ASSERT_EQ(stat((dir_ + folder).c_str(), &info), 0) << folder;
    // 0777 less 002 is 0775; a fixed 0755 would lack the group's write bit.
    EXPECT_EQ(info.st_mode & 0777, 0775u) << folder;
  }
}

TEST_F(Directories, TakesAFolderThatExistsAndATrailingSlash) {
  std::filesystem::create_directories(dir_ + "/a/b");
  EXPECT_TRUE(make_directories(dir_ + "/a/b").ok());
  EXPECT_TRUE(make_directories(dir_ + "/a/b/").ok());
}

TEST_F(Directories, NamesWhatStandsInTheWay) {
  std::FILE* file = std::fopen((dir_ + "/a").c_str(), "w");
  std::fclose(file);
  base::Status at_end = make_directories(dir_ + "/a");
  ASSERT_FALSE(at_end.ok());
  // For a plain file in this place mkdir itself would say "File exists"; the expected text says
  // what is actually wrong.
  EXPECT_EQ(at_end.error().text, "mkdir " + dir_ + "/a: Not a directory");
  base::Status on_the_way = make_directories(dir_ + "/a/b");
  ASSERT_FALSE(on_the_way.ok());
  EXPECT_EQ(on_the_way.error().text, "mkdir " + dir_ + "/a/b: Not a directory");
  base::Status deeper = make_directories(dir_ + "/a/b/c");
  ASSERT_FALSE(deeper.ok());
  // The error names /a/b, the first folder that could not be made, and not the /a/b/c that was
  // asked for.
  EXPECT_EQ(deeper.error().text, "mkdir " + dir_ + "/a/b: Not a directory");
}

}  // namespace
}  // namespace output
