#include "cli/logger.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace {

// While set, every C++ allocation of this thread fails, as when memory has
// run out.
thread_local bool refuse_allocations = false;

}  // namespace

// The replacements take their memory from malloc and give it back to free,
// which the compiler cannot see once it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (!refuse_allocations) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  }
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

#pragma GCC diagnostic pop

namespace cli {
namespace {

// A fixed instant, printed in the local time zone set for the test.
class LoggerFormat : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "CET-1", 1);  // POSIX rule: needs no zone database
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  static constexpr std::time_t kWhen = 1700000000;  // 2023-11-14 22:13:20 UTC
};

TEST_F(LoggerFormat, PrefixesLocalDateAndTimeAndAddsNewline) {
  EXPECT_EQ(Logger::format_entry(kWhen, {"YAML file path is required"}),
            "2023/11/14 23:13:20 YAML file path is required\n");
}

TEST_F(LoggerFormat, KeepsAnExistingNewline) {
  EXPECT_EQ(Logger::format_entry(kWhen, {"done\n"}), "2023/11/14 23:13:20 done\n");
}

TEST_F(LoggerFormat, JoinsItemsWithOneBlank) {
  EXPECT_EQ(Logger::format_entry(kWhen, {"create dir: ", "mkdir /x: Not a directory"}),
            "2023/11/14 23:13:20 create dir:  mkdir /x: Not a directory\n");
}

TEST_F(LoggerFormat, PrefixesAMultiLineMessageOnce) {
  EXPECT_EQ(Logger::format_entry(kWhen, {"yaml: unmarshal errors:\n  line 1: a\n  line 2: b"}),
            "2023/11/14 23:13:20 yaml: unmarshal errors:\n  line 1: a\n  line 2: b\n");
}

TEST_F(LoggerFormat, WritesEachEntryToItsDescriptorWithTheClocksTime) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Logger log(fds[1], [] { return kWhen; });
  log.log({"one"});
  log.log({"two", "three"});
  close(fds[1]);
  char buffer[256];
  ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)),
            "2023/11/14 23:13:20 one\n2023/11/14 23:13:20 two three\n");
}

// A datagram socket keeps the bounds of each write: an entry that arrives as
// one datagram was one write, which no other writer's output can split.
TEST_F(LoggerFormat, WritesAnEntryInOneWrite) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, fds), 0);
  Logger log(fds[1], [] { return kWhen; });
  log.log({"create dir: ", "mkdir /x: Not a directory"});
  char buffer[256];
  ssize_t n = recv(fds[0], buffer, sizeof buffer, MSG_DONTWAIT);
  close(fds[0]);
  close(fds[1]);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)),
            "2023/11/14 23:13:20 create dir:  mkdir /x: Not a directory\n");
}

// The report that memory ran out must not need memory itself.
TEST_F(LoggerFormat, WritesAnEntryWithNoMemoryLeft) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string expected =
      Logger::format_entry(kWhen, {"create dir: ", "mkdir /x: Not a directory"}) +
      Logger::format_entry(kWhen, {"out of memory"});
  Logger log(fds[1], [] { return kWhen; });
  refuse_allocations = true;
  bool written = false;
  try {
    log.log({"create dir: ", "mkdir /x: Not a directory"});
    Logger::write_entry(fds[1], kWhen, {"out of memory"});
    written = true;
  } catch (const std::bad_alloc&) {
  }
  refuse_allocations = false;
  close(fds[1]);
  char buffer[256];
  ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  EXPECT_TRUE(written);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), expected);
}

TEST(Logger, FatalEndsTheProcessWithStatusOne) {
  EXPECT_EXIT(Logger(2).fatal({"stop"}), testing::ExitedWithCode(1), "stop");
}

}  // namespace
}  // namespace cli
