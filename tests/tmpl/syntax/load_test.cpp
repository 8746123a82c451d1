// Loading from a file: read failures give the system's text naming the path;
// syntax errors name the template after the path's last element.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tmpl/detail/template_set.h"
#include "tmpl/template.h"

namespace tmpl {
namespace {

// Gives each test a fresh directory of its own, removed afterwards with all that was written in
// it.
class LoadTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tmpl-load-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and `pattern` holds the
    // real name only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& relative, const std::string& content) {
    std::filesystem::path path = dir_ / relative;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // load() opens it. Binary mode keeps line ends as given.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  std::filesystem::path dir_;
};

TEST_F(LoadTest, EmptyPathFailsToOpen) {
  base::Result<Template> loaded = load("");
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().text, "open : No such file or directory");
}

TEST_F(LoadTest, MissingFileNamesThePath) {
  std::string path = (dir_ / "missing.tmpl").string();
  base::Result<Template> loaded = load(path);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().text, "open " + path + ": No such file or directory");
}

TEST_F(LoadTest, DirectoryFailsToRead) {
  // A directory can be opened for reading, and only the read fails, hence "read" in the message
  // and not "open".
  base::Result<Template> loaded = load(dir_.string());
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().text, "read " + dir_.string() + ": Is a directory");
}

TEST_F(LoadTest, EmptyFileLoads) {
  base::Result<Template> loaded = load(write("empty.tmpl", ""));
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  EXPECT_EQ(loaded.value().name(), "empty.tmpl");
}

TEST_F(LoadTest, SyntaxErrorNamesTheLastPathElement) {
  base::Result<Template> loaded = load(write("sub/dir/node.tmpl", "ok\n{{if .}}\n"));
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().text, "template: node.tmpl:3: unexpected EOF");
}

TEST_F(LoadTest, BytesAreKeptUnchanged) {
  // The explicit length is needed because the text holds a zero byte, where construction from the
  // bare literal would stop.
  std::string text("a\r\n\xff\xfe\0z{{.}}\r\n", 12);
  base::Result<Template> loaded = load(write("bytes.tmpl", text));
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  EXPECT_EQ(loaded.value().set().text, text);
}

}  // namespace
}  // namespace tmpl
