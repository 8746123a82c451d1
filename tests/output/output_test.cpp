#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "output/file_sink.h"
#include "output/node_files.h"

namespace output {
namespace {

TEST(UtcTimestampLine, IsUtcWithLeadingZeros) {
  EXPECT_EQ(utc_timestamp_line(0), "1970-01-01 00:00:00\n");
  EXPECT_EQ(utc_timestamp_line(1700000000), "2023-11-14 22:13:20\n");
}

// Sets PWD for one test and restores it.
class WorkingDirectory : public testing::Test {
 protected:
  void SetUp() override {
    const char* pwd = std::getenv("PWD");
    saved_ = pwd ? pwd : "";
    system_ = std::filesystem::current_path().string();
  }
  void TearDown() override { setenv("PWD", saved_.c_str(), 1); }
  std::string saved_;
  std::string system_;
};

TEST_F(WorkingDirectory, TakesPwdWhenItNamesTheCurrentDirectory) {
  setenv("PWD", (system_ + "/.").c_str(), 1);
  EXPECT_EQ(working_directory().value(), system_ + "/.");
}

TEST_F(WorkingDirectory, FallsBackWhenPwdIsRelativeOrElsewhereOrUnset) {
  for (const char* pwd : {"relative", "/", "/no/such/folder"}) {
    setenv("PWD", pwd, 1);
    EXPECT_EQ(working_directory().value(), system_) << pwd;
  }
  unsetenv("PWD");
  EXPECT_EQ(working_directory().value(), system_);
}

// A pipe whose read end is drained after the writes.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  std::string drain() {
    close(fds[1]);
    fds[1] = -1;
    std::string all;
    char buffer[65536];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) all.append(buffer, n);
    return all;
  }
  int fds[2];
};

TEST(FileSink, HoldsSmallWritesUntilFlushAndPassesEverythingInOrder) {
  Pipe pipe;
  fcntl(pipe.fds[1], F_SETPIPE_SZ, 1 << 20);
  FileSink sink(pipe.fds[1], "p");
  ASSERT_TRUE(sink.write("a").ok());
  std::string big(200000, 'b');
  ASSERT_TRUE(sink.write(big).ok());
  ASSERT_TRUE(sink.write("c").ok());
  ASSERT_TRUE(sink.flush().ok());
  EXPECT_EQ(pipe.drain(), "a" + big + "c");
}

TEST(FileSink, ReportsAWriteFailureWithThePath) {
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
