/*
 * Pins down how the text of a YAML scalar relates to its tag, in three tables of checks.
 * resolve_plain picks a tag from the form of an untagged text, fits_tag says whether a text may
 * carry a tag given explicitly, and tag_from_uri maps a written tag to its Tag value. The cases
 * look at form alone; no number or date is converted.
 */
#include "sitedata/scalar_tag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sitedata {
namespace {

struct ResolveCase {
  std::string text;
  Tag expected;
};

TEST(ResolvePlain, GivesTheTagThatTheTextHasTheFormOf) {
  // Near misses mark the edges of each form. 0755 is an integer, but 08 has a digit that is not
  // octal and falls through to float. An underscore may follow the 0b prefix but may not start a
  // number. A date alone needs two-digit months and days, while one with a time may be as short as
  // 2001-1-2 1:02:03. Days are checked against the calendar: 2000 has a February 29, 1900 and 2001
  // do not. What matches no form is a string.
  const std::vector<ResolveCase> cases = {
      // null words
      {"", Tag::kNull},
      {"~", Tag::kNull},
      {"null", Tag::kNull},
      {"Null", Tag::kNull},
      {"NULL", Tag::kNull},
      {"nULL", Tag::kStr},
      // booleans: only the true and false spellings
      {"true", Tag::kBool},
      {"True", Tag::kBool},
      {"TRUE", Tag::kBool},
      {"false", Tag::kBool},
      {"False", Tag::kBool},
      {"FALSE", Tag::kBool},
      {"tRUE", Tag::kStr},
      {"yes", Tag::kStr},
      {"on", Tag::kStr},
      {"n", Tag::kStr},
      // integers
      {"0", Tag::kInt},
      {"7", Tag::kInt},
      {"-7", Tag::kInt},
      {"+7", Tag::kInt},
      {"007", Tag::kInt},
      {"0755", Tag::kInt},
      {"1_000", Tag::kInt},
      {"0x1F", Tag::kInt},
      {"0xdead_beef", Tag::kInt},
      {"-0x1f", Tag::kInt},
      {"0o17", Tag::kInt},
      {"0b1010", Tag::kInt},
      {"0b_1", Tag::kInt},
      {"65001", Tag::kInt},
      {"99999999999999999999999", Tag::kInt},
      {"0x", Tag::kStr},
      {"0xG", Tag::kStr},
      {"0b2", Tag::kStr},
      {"0o8", Tag::kStr},
      {"_1", Tag::kStr},
      {"+_1", Tag::kStr},
      {"+", Tag::kStr},
      {"-", Tag::kStr},
      {"1-2", Tag::kStr},
      // floats
      {"1.5", Tag::kFloat},
      {"-1.5", Tag::kFloat},
      {"1.", Tag::kFloat},
      {".5", Tag::kFloat},
      {"1e3", Tag::kFloat},
      {"1E-3", Tag::kFloat},
      {"6.02e+23", Tag::kFloat},
      {"1_000.5", Tag::kFloat},
      {"1.000_5", Tag::kFloat},
      {"08", Tag::kFloat},
      {".inf", Tag::kFloat},
      {"-.Inf", Tag::kFloat},
      {"+.INF", Tag::kFloat},
      {".nan", Tag::kFloat},
      {".NaN", Tag::kFloat},
      {".NAN", Tag::kFloat},
      {"-.nan", Tag::kStr},
      {".", Tag::kStr},
      {"1e", Tag::kStr},
      {"e3", Tag::kStr},
      {"1.2.3", Tag::kStr},
      {"10.0.0.1/24", Tag::kStr},
      // timestamps
      {"2001-12-14", Tag::kTimestamp},
      {"2000-02-29", Tag::kTimestamp},
      {"2004-02-29", Tag::kTimestamp},
      {"2001-12-14t21:59:43.10-05:00", Tag::kTimestamp},
      {"2001-12-14T21:59:43Z", Tag::kTimestamp},
      {"2001-12-14 21:59:43.10 -5", Tag::kTimestamp},
      {"2001-12-14\t21:59:43", Tag::kTimestamp},
      {"2001-1-2 1:02:03", Tag::kTimestamp},
      {"2001-1-2", Tag::kStr},
      {"2001-02-29", Tag::kStr},
      {"1900-02-29", Tag::kStr},
      {"01-12-14", Tag::kStr},
      {"2001-12-14 21:59:43 -5:3", Tag::kStr},
      {"2001-13-01", Tag::kStr},
      {"2001-12-14 25:00:00", Tag::kStr},
      {"2001-12-14X21:59:43", Tag::kStr},
      {"2001-12-14 21:59", Tag::kStr},
      // text
      {"fd00:10::/64", Tag::kStr},
      {"psap:asn", Tag::kStr},
      {"<<", Tag::kStr},
      {"abc", Tag::kStr},
  };
  for (const ResolveCase& c : cases) {
    // Comparing names instead of enum values makes a failure print readable tags.
    EXPECT_EQ(tag_name(resolve_plain(c.text)), tag_name(c.expected)) << "text: " << c.text;
  }
}

struct FitCase {
  Tag tag;
  std::string text;
  bool fits;
};

// The fit is looser than resolution: 12 would resolve to an integer yet may be tagged as a string,
// and 1 fits a float though 1.5 does not fit an integer. A custom tag accepts arbitrary text,
// whereas the map and sequence tags refuse the scalar x.
TEST(FitsTag, AnExplicitTagMustAgreeWithTheTextsForm) {
  const std::vector<FitCase> cases = {
      {Tag::kStr, "12", true},
      {Tag::kCustom, "anything", true},
      {Tag::kInt, "12", true},
      {Tag::kInt, "0x1F", true},
      {Tag::kInt, "abc", false},
      {Tag::kInt, "1.5", false},
      {Tag::kFloat, "1.5", true},
      {Tag::kFloat, "1", true},
      {Tag::kFloat, ".inf", true},
      {Tag::kFloat, "abc", false},
      {Tag::kBool, "true", true},
      {Tag::kBool, "FALSE", true},
      {Tag::kBool, "yes", false},
      {Tag::kNull, "", true},
      {Tag::kNull, "~", true},
      {Tag::kNull, "x", false},
      {Tag::kTimestamp, "2001-12-14", true},
      {Tag::kTimestamp, "yesterday", false},
      {Tag::kMap, "x", false},
      {Tag::kSeq, "x", false},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(fits_tag(c.tag, c.text), c.fits) << tag_name(c.tag) << " " << c.text;
  }
}

TEST(TagFromUri, KnowsTheStandardTagsAndTakesOthersAsTheFilesOwn) {
  EXPECT_EQ(tag_from_uri("tag:yaml.org,2002:int"), Tag::kInt);
  EXPECT_EQ(tag_from_uri("tag:yaml.org,2002:binary"), Tag::kBinary);
  EXPECT_EQ(tag_from_uri("tag:yaml.org,2002:merge"), Tag::kMerge);
  // A tag under the standard prefix is still custom when its name has no Tag of its own, as with
  // set.
  EXPECT_EQ(tag_from_uri("tag:yaml.org,2002:set"), Tag::kCustom);
  // The whole name must match: integer begins with int but is not taken for it.
  EXPECT_EQ(tag_from_uri("tag:yaml.org,2002:integer"), Tag::kCustom);
  EXPECT_EQ(tag_from_uri("!"), Tag::kCustom);
  // The short form is not expanded, so !int does not mean the standard integer tag.
  EXPECT_EQ(tag_from_uri("!int"), Tag::kCustom);
}

}  // namespace
}  // namespace sitedata
