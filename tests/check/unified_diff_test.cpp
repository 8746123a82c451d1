/*
 * Checks the unified diff of two texts against a table of exact outputs, against its bounds on
 * lines and steps, and on random pairs of texts. The random pairs need no stored output: patched
 * applies the diff to the old text, which must give the new one, and the edit script from
 * line_edits must change as few lines as a longest common subsequence computed here allows. Both
 * checks split texts with lines_of.
 */
#include "check/unified_diff.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace check {
namespace {

const DiffLabels kLabels{"old", "new"};
const std::string kHeaders = "--- old\n+++ new\n";

struct DiffCase {
  const char* what;
  std::string old_text;
  std::string new_text;
  std::string hunks;  // what follows the headers; the whole diff is empty when both are
};

void PrintTo(const DiffCase& c, std::ostream* os) {
  *os << c.what;
}

// "1\n2\n...\nN\n"
std::string numbered(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += std::to_string(i) + "\n";
  return text;
}

const DiffCase kCases[] = {
    {"identical", "a\nb\n", "a\nb\n", ""},
    {"both empty", "", "", ""},
    {"a line added in the middle", numbered(1, 10), numbered(1, 5) + "new\n" + numbered(6, 10),
     "@@ -3,6 +3,7 @@\n 3\n 4\n 5\n+new\n 6\n 7\n 8\n"},
    {"a line removed in the middle", numbered(1, 10), numbered(1, 4) + numbered(6, 10),
     "@@ -2,7 +2,6 @@\n 2\n 3\n 4\n-5\n 6\n 7\n 8\n"},
    {"the first line changed", numbered(1, 6), "one\n" + numbered(2, 6),
     "@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n"},
    {"the last line changed", numbered(1, 6), numbered(1, 5) + "six\n",
     "@@ -3,4 +3,4 @@\n 3\n 4\n 5\n-6\n+six\n"},
    {"a one-line file changed: counts of 1 are left out", "x\n", "y\n", "@@ -1 +1 @@\n-x\n+y\n"},
    {"lines added to an empty file", "", "a\nb\n", "@@ -0,0 +1,2 @@\n+a\n+b\n"},
    {"every line removed", "a\nb\n", "", "@@ -1,2 +0,0 @@\n-a\n-b\n"},
    {"lines added at the end name the line before them", numbered(1, 4), numbered(1, 6),
     "@@ -2,3 +2,5 @@\n 2\n 3\n 4\n+5\n+6\n"},
    {"the old text lacks its final line break", "a\nb", "a\nb\n",
     "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
    {"the new text lacks its final line break", "a\nb\n", "a\nb",
     "@@ -1,2 +1,2 @@\n a\n-b\n+b\n\\ No newline at end of file\n"},
    {"an unterminated last line as context", "a\nb\nc\nd", "a\nB\nc\nd",
     "@@ -1,4 +1,4 @@\n a\n-b\n+B\n c\n d\n\\ No newline at end of file\n"},
    {"both unterminated and different", "a\nb", "a\nc",
     "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n\\ No newline at end of file\n"},
    {"a line break alone added", "", "\n", "@@ -0,0 +1 @@\n+\n"},
    {"removals come before additions in a change", "a\nb\nc\n", "x\ny\nc\n",
     "@@ -1,3 +1,3 @@\n-a\n-b\n+x\n+y\n c\n"},
    {"changes six equal lines apart share a hunk", numbered(1, 20),
     numbered(1, 4) + "five\n" + numbered(6, 11) + "twelve\n" + numbered(13, 20),
     "@@ -2,14 +2,14 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n 9\n 10\n 11\n-12\n+twelve\n 13\n"
     " 14\n 15\n"},
    {"changes seven equal lines apart make two hunks", numbered(1, 20),
     numbered(1, 4) + "five\n" + numbered(6, 12) + "thirteen\n" + numbered(14, 20),
     "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"
     "@@ -10,7 +10,7 @@\n 10\n 11\n 12\n-13\n+thirteen\n 14\n 15\n 16\n"},
    {"repeated lines", "a\na\na\n", "a\na\n", "@@ -1,3 +1,2 @@\n a\n a\n-a\n"},
    {"bytes that are not text", std::string("\0\xff\n", 3), std::string("\0\xfe\n", 3),
     std::string("@@ -1 +1 @@\n-\0\xff\n+\0\xfe\n", 20)},
};

class UnifiedDiff : public testing::TestWithParam<DiffCase> {};

TEST_P(UnifiedDiff, PrintsTheExpectedHunks) {
  const DiffCase& c = GetParam();
  // A case with different texts but no hunks expects bare headers, so it cannot pass on an empty
  // diff.
  const std::string expected =
      c.hunks.empty() && c.old_text == c.new_text ? "" : kHeaders + c.hunks;
  EXPECT_EQ(unified_diff(c.old_text, c.new_text, kLabels), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnifiedDiff, testing::ValuesIn(kCases));

TEST(UnifiedDiffBounds, TooManyDifferingLinesAreNotShownOneByOne) {
  const std::string old_text = "same\n" + numbered(1, 3) + "end\n";
  const std::string new_text = "same\n" + numbered(4, 6) + "end\n";
  EXPECT_EQ(unified_diff(old_text, new_text, kLabels, {.max_lines = 2}),
            kHeaders + "Differences from line 2 on not shown: more than 2 lines differ\n");
  EXPECT_EQ(unified_diff(old_text, new_text, kLabels, {.max_lines = 3}),
            kHeaders + "@@ -1,5 +1,5 @@\n same\n-1\n-2\n-3\n+4\n+5\n+6\n end\n");
}

TEST(UnifiedDiffBounds, AComparisonThatTakesTooLongIsGivenUp) {
  // Every line differs: the search needs about as many steps as lines squared.
  std::string old_text, new_text;
  for (int i = 0; i < 1000; ++i) {
    const std::string number = std::to_string(i) + "\n";
    // The letters keep every old line different from every new one, so no equal line shortens the
    // search.
    old_text += 'a';
    old_text += number;
    new_text += 'b';
    new_text += number;
  }
  EXPECT_EQ(unified_diff(old_text, new_text, kLabels, {.max_work = 10'000}),
            kHeaders +
                "Differences from line 1 on not shown: comparing them takes more than "
                "10000 steps\n");
  EXPECT_NE(unified_diff(old_text, new_text, kLabels).find("@@ -1,1000 +1,1000 @@\n"),
            std::string::npos);
}

TEST(UnifiedDiffBounds, EqualStartsAndEndsCostNoComparisonSteps) {
  // A long file with one changed line: only the lines around it are compared.
  const std::string old_text = numbered(1, 200'000);
  std::string new_text = old_text;
  // The line breaks in the pattern make it match a whole line; adding 1 skips the first of them,
  // and 6 is the length of the number, so the line keeps its own break.
  new_text.replace(new_text.find("\n100000\n") + 1, 6, "change");
  EXPECT_EQ(unified_diff(old_text, new_text, kLabels, {.max_lines = 1, .max_work = 10}),
            kHeaders +
                "@@ -99997,7 +99997,7 @@\n 99997\n 99998\n 99999\n-100000\n+change\n 100001\n"
                " 100002\n 100003\n");
}

// The lines of `text`, each with its line break if it has one.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    // A last line without a break runs to the end of the text, so it differs from the same line
    // with one. The views point into the caller's text, which must outlive them.
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

// Applies the unified diff `diff` to `old_text`, as patch would.
std::string patched(const std::string& old_text, const std::string& diff) {
  const std::vector<std::string_view> old_lines = lines_of(old_text);
  std::istringstream in(diff);
  std::string line;
  std::string result;
  std::size_t next_old = 0;  // the next old line not yet copied or passed
  // An empty diff has no headers: both reads fail, the loop is not entered, and the old text is
  // copied whole at the end.
  std::getline(in, line);    // the two headers
  std::getline(in, line);
  bool wrote_last = false;  // whether the diff's last line was written to the result
  while (std::getline(in, line)) {
    if (line.starts_with("@@ -")) {
      const std::size_t start = std::stoul(line.substr(4));
      // The old range has a count only if a comma comes before the space that ends it; in "@@ -1
      // +1,2 @@" the comma belongs to the new range.
      const std::size_t comma = line.find(',');
      const std::size_t space = line.find(' ', 4);
      const bool empty = comma < space && line.substr(comma + 1, space - comma - 1) == "0";
      for (const std::size_t first = empty ? start : start - 1; next_old < first; ++next_old) {
        result += old_lines[next_old];
      }
    } else if (line.starts_with("\\ No newline at end of file")) {
      // The marker speaks of the diff line above it. After a removed line nothing was written, so
      // there is no line break to take back.
      if (wrote_last) result.pop_back();
    } else {
      // Kept and removed lines use up an old line; kept and added ones are written from the diff,
      // not from the old text, so wrong context shows up in the result.
      if (line[0] != '+') ++next_old;
      wrote_last = line[0] != '-';
      if (wrote_last) result += line.substr(1) + "\n";
    }
  }
  for (; next_old < old_lines.size(); ++next_old) result += old_lines[next_old];
  return result;
}

// The number of lines of an edit script that are not kept.
std::size_t changed_lines(const std::vector<Edit>& edits) {
  std::size_t n = 0;
  for (const Edit& edit : edits) n += edit.kind == EditKind::Keep ? 0 : edit.count;
  return n;
}

// The fewest lines removed and added that turn `a` into `b`, by the
// textbook table of longest common subsequences.
std::size_t fewest_changes(const std::vector<std::string_view>& a,
                           const std::vector<std::string_view>& b) {
  // Entry i, j is the length of the longest common subsequence of the lines from i and from j on.
  // The extra row and column stay 0 for an empty rest, and the loops run backwards because an
  // entry needs those after it.
  std::vector<std::vector<std::size_t>> lcs(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    }
  }
  // Each common line saves one removal and one addition: three equal lines against two have 2 in
  // common, so 3 + 2 - 4 = 1 change.
  return a.size() + b.size() - 2 * lcs[0][0];
}

// Random texts over a few distinct lines: the diff turns the old text into
// the new one, and its edit script is a shortest one.
TEST(UnifiedDiffProperties, TurnsTheOldTextIntoTheNewWithTheFewestChanges) {
  // The fixed seed, and % in place of a library distribution, give the same texts with each
  // standard library.
  std::mt19937 random(31);
  const std::vector<std::string> pieces = {"a\n", "b\n", "c\n", "d\n", "a", "b"};
  for (int round = 0; round < 2000; ++round) {
    std::string old_text, new_text;
    for (auto* text : {&old_text, &new_text}) {
      const auto count = random() % 12;
      for (unsigned i = 0; i < count; ++i) {
        const std::string& piece = pieces[random() % 4];
        *text += piece;
      }
      if (random() % 3 == 0) *text += pieces[4 + random() % 2];  // no final line break
    }
    const std::string diff = unified_diff(old_text, new_text, kLabels);
    ASSERT_EQ(patched(old_text, diff), new_text) << old_text << "----\n"
                                                 << new_text << "----\n"
                                                 << diff;
    const std::vector<std::string_view> old_lines = lines_of(old_text);
    const std::vector<std::string_view> new_lines = lines_of(new_text);
    const std::optional<std::vector<Edit>> edits = line_edits(old_lines, new_lines);
    ASSERT_TRUE(edits.has_value());
    // Only the count is compared, since several scripts can be equally short.
    EXPECT_EQ(changed_lines(*edits), fewest_changes(old_lines, new_lines)) << old_text << "----\n"
                                                                           << new_text;
  }
}

}  // namespace
}  // namespace check
