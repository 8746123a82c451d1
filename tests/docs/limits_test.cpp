// The man pages' LIMITS sections state each bound of the programs with its
// value, and the README's table psapgen's main ones. These cases hold both to the
// constants that the checks use, so that a bound changed in the code and not
// in the documents (or the other way round) fails the build's tests.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "base/file.h"
#include "check/line_diff.h"
#include "check/unified_diff.h"
#include "lsp/document_store.h"
#include "lsp/field_hover.h"
#include "lsp/framing.h"
#include "lsp/glob.h"
#include "lsp/json_scan.h"
#include "lsp/protocol.h"
#include "lsp/site_values.h"
#include "sitedata/document_reader.h"
#include "sitedata/tag_directives.h"
#include "sitedata/unmarshal_failures.h"
#include "sitedata/visit_budget.h"
#include "tmpl/check.h"
#include "tmpl/detail/compiler.h"
#include "tmpl/detail/evaluator.h"
#include "tmpl/detail/format.h"
#include "tmpl/detail/parser.h"
#include "tmpl/detail/printf.h"
#include "tmpl/template.h"

namespace {

// The part of the file at `path` from the line `heading` up to the next line
// that begins with `next` (empty when there is no such heading).
std::string section_of(const char* path, const std::string& heading, const std::string& next) {
  // A file that cannot be opened leaves the text empty, so the search below fails and the result
  // is empty, the same as for a missing heading; expect_stated turns both into a failure.
  std::ifstream in(path);
  std::stringstream page;
  page << in.rdbuf();
  const std::string text = page.str();
  // The line breaks on both sides make the heading a whole line, so a longer heading that starts
  // with the same words does not match. A heading on the very first line has no break before it
  // and is not found.
  const std::size_t begin = text.find("\n" + heading + "\n");
  if (begin == std::string::npos) return {};
  // The heading itself begins with the same mark, as ".SH LIMITS" does with ".SH ", so the search
  // starts one past its line break; from begin it would find the heading again and give an empty
  // section.
  const std::size_t end = text.find("\n" + next, begin + 1);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The LIMITS section of the man page.
std::string limits_section() {
  return section_of(PSAPGEN_MAN_PAGE, ".SH LIMITS", ".SH ");
}

// The LIMITS section of psapgen-check's man page.
std::string check_limits_section() {
  return section_of(PSAPGEN_CHECK_MAN_PAGE, ".SH LIMITS", ".SH ");
}

// The "Limits" table of the README.
std::string readme_limits() {
  // The mark has a blank after its two signs, so a "### " subheading stays within the section.
  return section_of(PSAPGEN_README, "## Limits", "## ");
}

// A count with its thousands grouped, as the README writes it: 100,000.
std::string grouped(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the number of digits still to come is a multiple of three: for 100000,
    // at i = 3 with three left, giving 100,000. The test for i > 0 keeps a comma from standing in
    // front of a number such as 100.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// A byte count as the page writes it: whole GiB, MiB or KiB, else bytes.
std::string size_text(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  // The largest unit that divides the count without a rest wins, so the order of these tests
  // matters: 2 MiB is also a whole number of KiB and would come out as 2048 KiB if that were tried
  // first. Nothing is rounded: 1.5 MiB becomes "1536 KiB", and the documents must use the same
  // unit.
  if (bytes % (kKiB * kKiB * kKiB) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes % (kKiB * kKiB) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % kKiB == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// Pairs a bound's name with the exact text that must appear in a document. The text is built from
// the constant itself, so a changed constant changes what the test looks for. The name goes into
// the test's name and into the failure message.
struct StatedBound {
  const char* bound;
  std::string text;  // as the LIMITS section states it
};

// The test's name: the bound's letters and digits.
std::string case_name(const testing::TestParamInfo<StatedBound>& case_info) {
  // GoogleTest takes only letters, digits and underscores in a test name and wants each name once
  // per instantiation, so "%TAG directives" becomes TAGdirectives. Two bounds of one table must
  // therefore differ in more than blanks and punctuation.
  std::string name;
  for (const char c : std::string(case_info.param.bound)) {
    // isalnum is defined only for the values of unsigned char and EOF, while a plain char may be
    // negative.
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) name += c;
  }
  return name;
}

// GoogleTest finds this overload through the argument's type and prints the bound's name as the
// test's parameter, where it would otherwise show the bytes of the struct.
void PrintTo(const StatedBound& stated, std::ostream* out) {
  *out << stated.bound;
}

// `section` of the document at `path` says what `stated` holds.
void expect_stated(const std::string& section, const char* path, const StatedBound& stated) {
  // An empty section stops the check here, so a moved page or a renamed heading is not reported as
  // a wrong value.
  ASSERT_FALSE(section.empty()) << "no limits section in " << path;
  // The text may stand anywhere in the section but must match byte for byte, line breaks and
  // macros included, because the page's source is searched and not its rendered form.
  EXPECT_NE(section.find(stated.text), std::string::npos)
      << stated.bound << ": " << path << " does not say \"" << stated.text << "\"";
}

// Each document has a suite of its own, with its own table of bounds and its own stored section.
// The fixture itself holds no state.
class ManPageLimits : public testing::TestWithParam<StatedBound> {};

TEST_P(ManPageLimits, StatesTheValueTheCodeChecks) {
  // Read once, by the first case that runs in the process, and shared by the later ones.
  static const std::string section = limits_section();
  expect_stated(section, PSAPGEN_MAN_PAGE, GetParam());
}

using sitedata::VisitBudget;

// Several bounds appear twice: once in the line that introduces them, which opens with the macro
// .B, and once in a quoted message, under a name ending in "in its entry". Both texts come from
// the same constant, so a change must reach both places. The form can differ between the two: work
// goes through size_text in its own line and is a plain count in its entry. The printf example
// uses kMaxWidth + 1, the first width past the bound.
INSTANTIATE_TEST_SUITE_P(
    EveryBound, ManPageLimits,
    testing::Values(
        StatedBound{"input file size", ".B Input files: " + size_text(base::kMaxInputFileBytes)},
        StatedBound{"input file size in its entry",
                    "file too large (more than " + size_text(base::kMaxInputFileBytes) + ")"},
        StatedBound{"YAML nesting",
                    ".B YAML nesting: " + std::to_string(sitedata::kMaxNestingDepth) + " levels"},
        StatedBound{"%TAG directives",
                    ".B %TAG directives: " + std::to_string(sitedata::kMaxTagDirectives)},
        StatedBound{"tag text", std::to_string(sitedata::kTagBytesPerFileByte) +
                                    " bytes per byte of the file plus " +
                                    size_text(sitedata::kSpareTagBytes)},
        StatedBound{"alias visits", std::to_string(VisitBudget::kVisitsPerNode) +
                                        " visits per node of the file plus " +
                                        std::to_string(VisitBudget::kSpareVisits)},
        StatedBound{"aliased text", std::to_string(VisitBudget::kExpandedBytesPerFileByte) +
                                        " bytes of aliased text per byte of the file plus " +
                                        size_text(VisitBudget::kSpareExpandedBytes)},
        StatedBound{"failure report", ".B Collected failures: " +
                                          size_text(sitedata::kMaxReportBytes) + " of report"},
        StatedBound{"shown values", ".B Values shown in error texts: " +
                                        std::to_string(tmpl::detail::kMaxShownValueBytes) +
                                        " bytes"},
        StatedBound{"template nesting", ".B Template nesting: " +
                                            std::to_string(tmpl::detail::kMaxNesting) + " levels"},
        StatedBound{"template nesting in its entry",
                    "nesting too deep: more than " + std::to_string(tmpl::detail::kMaxNesting)},
        StatedBound{"call depth", ".B Sub-template calls: " +
                                      std::to_string(tmpl::detail::kMaxTemplateDepth) + " deep"},
        StatedBound{"call depth in its entry", "exceeded maximum template depth (" +
                                                   std::to_string(tmpl::detail::kMaxTemplateDepth) +
                                                   ")"},
        StatedBound{"steps",
                    ".B Steps of one rendering: " + std::to_string(tmpl::kDefaultMaxSteps)},
        StatedBound{"steps in their entry",
                    "rendering exceeded " + std::to_string(tmpl::kDefaultMaxSteps) + " steps"},
        StatedBound{"work", ".B Work of one rendering: " + size_text(tmpl::kDefaultMaxWork)},
        StatedBound{
            "work in its entry",
            "rendering exceeded " + std::to_string(tmpl::kDefaultMaxWork) + " units of work"},
        StatedBound{"memory", ".B Memory of one rendering: " + size_text(tmpl::kDefaultMaxMemory)},
        StatedBound{"memory in its entry",
                    "its memory budget of " + std::to_string(tmpl::kDefaultMaxMemory) + " bytes"},
        StatedBound{"printf widths",
                    ".B printf widths and precisions: " + std::to_string(tmpl::detail::kMaxWidth)},
        StatedBound{"printf widths in their example",
                    "printf \"\"\"%" + std::to_string(tmpl::detail::kMaxWidth + 1) + "d\"\"\""}),
    case_name);

// psapgen-check reads and renders with psapgen's bounds, and has two of its
// own for the comparison of node files.
class CheckManPageLimits : public testing::TestWithParam<StatedBound> {};

TEST_P(CheckManPageLimits, StatesTheValueTheCodeChecks) {
  static const std::string section = check_limits_section();
  expect_stated(section, PSAPGEN_CHECK_MAN_PAGE, GetParam());
}

// Some of these texts sit in running prose, so they carry the page's line breaks: one falls before
// "deep" and one before "up to". Filling such a paragraph anew, without touching a value, makes
// the case fail, and the expected text must then follow the page.
INSTANTIATE_TEST_SUITE_P(
    EveryBound, CheckManPageLimits,
    testing::Values(
        StatedBound{"input file size", ".B Input files: " + size_text(base::kMaxInputFileBytes)},
        StatedBound{"input file size in its entry",
                    "file too large (more than " + size_text(base::kMaxInputFileBytes) + ")"},
        StatedBound{"template nesting", ".B Template nesting: " +
                                            std::to_string(tmpl::detail::kMaxNesting) + " levels"},
        StatedBound{"call depth", "sub-template calls " +
                                      std::to_string(tmpl::detail::kMaxTemplateDepth) + "\ndeep"},
        StatedBound{"call depth in its entry", "exceeded maximum template depth (" +
                                                   std::to_string(tmpl::detail::kMaxTemplateDepth) +
                                                   ")"},
        StatedBound{"steps", std::to_string(tmpl::kDefaultMaxSteps) + " steps, "},
        StatedBound{"work", size_text(tmpl::kDefaultMaxWork) + " of work"},
        StatedBound{"memory", size_text(tmpl::kDefaultMaxMemory) + " of memory"},
        StatedBound{"check passes",
                    ".B Passes of a definition: " + std::to_string(tmpl::kMaxCheckPasses)},
        StatedBound{"check passes in their text",
                    "for\nup to " + std::to_string(tmpl::kMaxCheckPasses) + " kinds"},
        StatedBound{"diff lines",
                    ".B Lines compared in a diff: " + std::to_string(check::kMaxDiffLines)},
        StatedBound{"diff lines in their line",
                    "more than " + std::to_string(check::kMaxDiffLines) + " lines differ"},
        StatedBound{"diff steps", ".B Steps of a diff: " + std::to_string(check::kMaxDiffWork)},
        StatedBound{
            "diff steps in their line",
            "comparing them takes more than " + std::to_string(check::kMaxDiffWork) + " steps"}),
    case_name);

// The README's table of limits repeats the main bounds for the reader in a
// hurry; it must not tell another figure than the code.
class ReadmeLimits : public testing::TestWithParam<StatedBound> {};

TEST_P(ReadmeLimits, StatesTheValueTheCodeChecks) {
  static const std::string section = readme_limits();
  expect_stated(section, PSAPGEN_README, GetParam());
}

// Counts go through grouped or std::to_string, whichever the cell uses; the two agree below 1000.
// A text that ends in " |" also fixes the end of the cell, so that 100,000 is not found in
// 100,000,000. The aliasing case puts four constants in one text, so their order and the words
// between them are checked too. The work and memory cases begin inside the label, just before its
// closing bracket.
INSTANTIATE_TEST_SUITE_P(
    EveryBound, ReadmeLimits,
    testing::Values(
        StatedBound{"input file size",
                    "| input files (site data, template): " + size_text(base::kMaxInputFileBytes)},
        StatedBound{"YAML nesting",
                    "| YAML nesting: " + std::to_string(sitedata::kMaxNestingDepth) + " levels"},
        StatedBound{"%TAG directives",
                    "| `%TAG` directives: " + std::to_string(sitedata::kMaxTagDirectives)},
        StatedBound{"tag text", std::to_string(sitedata::kTagBytesPerFileByte) +
                                    " bytes per file byte + " +
                                    size_text(sitedata::kSpareTagBytes)},
        StatedBound{"aliasing", std::to_string(VisitBudget::kVisitsPerNode) +
                                    " visits per node + " + grouped(VisitBudget::kSpareVisits) +
                                    ", and " +
                                    std::to_string(VisitBudget::kExpandedBytesPerFileByte) +
                                    " aliased bytes per file byte + " +
                                    size_text(VisitBudget::kSpareExpandedBytes)},
        StatedBound{"failure report", "| collected decode failures: " +
                                          size_text(sitedata::kMaxReportBytes) + " of report"},
        StatedBound{"template nesting",
                    "| template nesting: " + grouped(tmpl::detail::kMaxNesting) + " levels"},
        StatedBound{"call depth",
                    "| sub-template calls: " + grouped(tmpl::detail::kMaxTemplateDepth) + " deep"},
        StatedBound{"steps", "| steps of one rendering: " + grouped(tmpl::kDefaultMaxSteps) + " |"},
        StatedBound{"work", "steps): " + size_text(tmpl::kDefaultMaxWork) + " |"},
        StatedBound{"memory", "calls in progress): " + size_text(tmpl::kDefaultMaxMemory) + " |"},
        StatedBound{"printf widths", "| `printf` widths and precisions: " +
                                         grouped(tmpl::detail::kMaxWidth) + " |"}),
    case_name);

// psapgen-ls's man page states the server's own bounds.
class LanguageServerLimits : public testing::TestWithParam<StatedBound> {};

TEST_P(LanguageServerLimits, StatesTheValueTheCodeChecks) {
  static const std::string section = section_of(PSAPGEN_LS_MAN_PAGE, ".SH LIMITS", ".SH ");
  expect_stated(section, PSAPGEN_LS_MAN_PAGE, GetParam());
}

// The message size is looked for in both forms side by side: a bound of 64 KiB would have to read
// "64 KiB (65536 bytes)". The text for edit work ends in a line break, so nothing may follow the
// value on its line. The patterns case holds two constants, bytes and alternatives, in one text,
// and changing either one fails it.
INSTANTIATE_TEST_SUITE_P(
    EveryBound, LanguageServerLimits,
    testing::Values(
        StatedBound{"message size", ".B Messages: " + size_text(lsp::kMaxMessageBytes)},
        StatedBound{"message size in its answer",
                    "larger than " + size_text(lsp::kMaxMessageBytes) + " (" +
                        std::to_string(lsp::kMaxMessageBytes) + " bytes)"},
        StatedBound{"header section",
                    ".B Header sections: " + std::to_string(lsp::kMaxHeaderBytes) + " bytes"},
        StatedBound{"JSON nesting",
                    ".B JSON nesting: " + std::to_string(lsp::kMaxJsonNesting) + " levels"},
        StatedBound{"JSON values", ".B JSON values: " + std::to_string(lsp::kMaxJsonValues)},
        StatedBound{"open documents",
                    ".B Open documents: " + std::to_string(lsp::kMaxOpenDocuments)},
        StatedBound{"document size",
                    ".B Text of one document: " + size_text(lsp::kMaxDocumentBytes)},
        StatedBound{"document size in its message",
                    "text larger than " + size_text(lsp::kMaxDocumentBytes)},
        StatedBound{"open text",
                    ".B Text of all open documents: " + size_text(lsp::kMaxOpenTextBytes)},
        StatedBound{"edit work", ".B " + size_text(lsp::kMaxEditWorkBytes) + "\n"},
        StatedBound{"edit work in its message",
                    "went through more than " + size_text(lsp::kMaxEditWorkBytes) + " of text"},
        StatedBound{"patterns", ".B Patterns: " + std::to_string(lsp::kMaxPatternBytes) +
                                    " bytes, " + std::to_string(lsp::kMaxPatternAlternatives) +
                                    " alternatives"},
        StatedBound{"matched paths",
                    "A path longer than " + std::to_string(lsp::kMaxMatchedPathBytes) + " bytes"},
        StatedBound{"published diagnostics", ".B Diagnostics of one document: " +
                                                 std::to_string(lsp::kMaxPublishedDiagnostics)},
        StatedBound{"site file for values",
                    ".B Site data file for values: " + size_text(lsp::kMaxSiteFileBytes)},
        StatedBound{"site file for values in its message",
                    "site.yaml: larger than " + size_text(lsp::kMaxSiteFileBytes)},
        StatedBound{"values in a hover", ".B Values in a hover: " +
                                             std::to_string(lsp::kMaxShownValueBytes) + " bytes"}),
    case_name);

// The engine's own bound on a template's size never shows: every file that
// may be read fits it.
TEST(EngineBounds, TemplateSizeBoundCoversEveryReadableFile) {
  // No table above looks for kMaxTemplateBytes in a page, so this comparison is what ties it to
  // the stated bounds: raising kMaxInputFileBytes past it fails here, and the two must then be
  // raised together.
  EXPECT_GE(tmpl::detail::kMaxTemplateBytes, base::kMaxInputFileBytes);
}

}  // namespace
