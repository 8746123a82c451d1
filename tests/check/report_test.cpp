/*
 * Checks the text and JSON forms of a report and the test for errors among its entries. One set of
 * sample entries, each with a different part of its place or details filled in, goes through both
 * writers, so the two forms can be compared. The JSON is mostly parsed back before it is checked,
 * so spacing is free there, while the text form must match byte for byte.
 */
#include "check/report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace check {
namespace {

// The tests pick entries by position, so a new one belongs at the end, and the expected text and
// count change with it.
std::vector<Entry> sample_entries() {
  Entry field;
  field.file = "sbc.tmpl";
  field.line = 14;
  field.column = 12;
  field.check = "field";
  field.message = "can't evaluate field IP6 in type nodeData";
  // A note has a line and column but no file; both reports print it with the file of its entry.
  field.notes = {{3, 5, "did you mean Ip6?"}};
  Entry unused;
  unused.file = "sbc.tmpl";
  unused.line = 2;
  unused.column = 1;
  // The only severity set here; the other entries rely on the default, which must be reported as
  // an error.
  unused.severity = tmpl::Severity::Warning;
  unused.check = "unused-definition";
  unused.message = "template \"x\" is never called";
  Entry site;
  site.file = "sites/a.yaml";
  site.line = 7;
  site.check = kCheckSiteData;
  site.message = "cannot unmarshal !!str `maybe` into bool";
  Entry read;
  read.file = "gone.tmpl";
  read.check = kCheckRead;
  read.message = "open gone.tmpl: No such file or directory";
  Entry diff;
  diff.file = "out/acme/sbc0.yaml";
  diff.check = kCheckDiff;
  diff.message = "differs from its rendering from t.tmpl with site s.yaml";
  diff.diff =
      "--- out/acme/sbc0.yaml\t(on disk)\n+++ out/acme/sbc0.yaml\t(rendered)\n@@ -1 +1 "
      "@@\n-a\n+b\n";
  return {field, unused, site, read, diff};
}

TEST(TextReport, OneLinePerEntryAndNoteWithThePlacesThatAreKnown) {
  // The last entry appears as its diff alone: its message is not printed in the text form.
  EXPECT_EQ(text_report(sample_entries()),
            "sbc.tmpl:14:12: error: can't evaluate field IP6 in type nodeData\n"
            "sbc.tmpl:3:5: note: did you mean Ip6?\n"
            "sbc.tmpl:2:1: warning: template \"x\" is never called\n"
            "sites/a.yaml:7: error: cannot unmarshal !!str `maybe` into bool\n"
            "gone.tmpl: error: open gone.tmpl: No such file or directory\n"
            "--- out/acme/sbc0.yaml\t(on disk)\n+++ out/acme/sbc0.yaml\t(rendered)\n"
            "@@ -1 +1 @@\n-a\n+b\n");
  EXPECT_EQ(text_report({}), "");
}

TEST(JsonReport, OneArrayOfObjectsInOrder) {
  const std::string report = json_report(sample_entries());
  ASSERT_TRUE(report.ends_with("]\n"));
  const nlohmann::json parsed = nlohmann::json::parse(report);
  ASSERT_TRUE(parsed.is_array());
  ASSERT_EQ(parsed.size(), 5U);
  // Whole objects are compared, so a missing or additional key fails too.
  EXPECT_EQ(parsed[0], nlohmann::json::parse(R"({
    "file": "sbc.tmpl", "line": 14, "column": 12, "severity": "error",
    "check": "field", "message": "can't evaluate field IP6 in type nodeData",
    "notes": [{"file": "sbc.tmpl", "line": 3, "column": 5, "message": "did you mean Ip6?"}]})"));
  EXPECT_EQ(parsed[1]["severity"], "warning");
  EXPECT_EQ(parsed[2]["line"], 7);
  // An unknown place is written as null, not as 0 and not left out.
  EXPECT_TRUE(parsed[2]["column"].is_null());
  EXPECT_TRUE(parsed[3]["line"].is_null());
  EXPECT_EQ(parsed[3]["check"], "read");
  EXPECT_EQ(parsed[4]["check"], "diff");
  EXPECT_EQ(parsed[4]["diff"], sample_entries()[4].diff);
  EXPECT_FALSE(parsed[0].contains("diff"));
  // The fields in the order the man page lists them.
  EXPECT_LT(report.find("\"file\""), report.find("\"line\""));
  // Searched in the raw report, because nlohmann::json sorts the keys of a parsed object and loses
  // their written order.
  EXPECT_LT(report.find("\"severity\""), report.find("\"check\""));
}

TEST(JsonReport, NothingFoundIsAnEmptyArray) {
  EXPECT_EQ(json_report({}), "[]\n");
}

TEST(JsonReport, BytesThatAreNotUtf8AreReplaced) {
  Entry entry;
  entry.file = "t\xff.tmpl";
  // \xc3 opens a two-byte sequence, but a space follows. Only that byte becomes U+FFFD (ef bf bd);
  // the space stays.
  entry.message = "can't evaluate field \xc3 in type nodeData";
  const nlohmann::json parsed = nlohmann::json::parse(json_report({&entry, 1}));
  EXPECT_EQ(parsed[0]["file"], "t\xef\xbf\xbd.tmpl");
  EXPECT_EQ(parsed[0]["message"], "can't evaluate field \xef\xbf\xbd in type nodeData");
}

TEST(AnyError, WarningsAloneAreNoError) {
  std::vector<Entry> entries = sample_entries();
  EXPECT_TRUE(any_error(entries));
  // The subspan holds just the entry at index 1, the warning.
  EXPECT_FALSE(any_error(std::span(entries).subspan(1, 1)));
  EXPECT_FALSE(any_error({}));
}

}  // namespace
}  // namespace check
