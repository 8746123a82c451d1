// Scans of JSON text without a parse: nesting depth, and the id of a
// message known only by its first bytes.
#include "lsp/json_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace lsp {
namespace {

// Two scanners are checked here: shape_of, which measures a text, and find_id, which looks for an
// id in the head of a message that may be cut anywhere. Both have to follow strings, escapes and
// nesting, because brackets, commas and the word id can also stand where they do not count.
TEST(JsonShape, CountsNestingAndValuesButNotWhatIsInStrings) {
  const auto shape = [](std::string_view text) {
    const JsonShape found = shape_of(text);
    return std::to_string(found.depth) + " " + std::to_string(found.values);
  };
  EXPECT_EQ(shape(""), "0 0");
  EXPECT_EQ(shape("1"), "0 1");
  // The 6 is four opening brackets, one comma and one more, though a parser would find five
  // values: the empty array still adds one.
  EXPECT_EQ(shape(R"({"a":[1,{"b":[]}]})"), "4 6");
  EXPECT_EQ(shape(R"({"a":"[[[[\",{{"})"), "1 2");
  // The second backslash is itself escaped, so the quote after it does end the string.
  EXPECT_EQ(shape(R"(["\\"])"), "1 2");
  // Both counts are capped one past their bound, which tells a caller that the text is over it but
  // not by how much.
  EXPECT_EQ(shape_of(std::string(10000, '[')).depth, kMaxJsonNesting + 1);
  EXPECT_EQ(shape_of("[" + std::string(1000000, ',') + "]").values, kMaxJsonValues + 1);
}

struct IdCase {
  const char* name;
  std::string head;
  std::string id;
};

class FindId : public testing::TestWithParam<IdCase> {};

TEST_P(FindId, FindsTheTopLevelIdWhenWhole) {
  EXPECT_EQ(find_id(GetParam().head), GetParam().id);
}

// A number is whole only when something after it shows its end: "12," gives 12, while 12 at the
// cut could be the start of 123 and gives nothing. Strings keep their quotes in the result, so
// "r-1" is compared as JSON text.
INSTANTIATE_TEST_SUITE_P(
    Heads, FindId,
    testing::Values(
        IdCase{"NumberFirst", R"({"id":12,"method":"x")", "12"},
        IdCase{"StringAfterOthers",
               R"( { "jsonrpc" : "2.0", "method":"a\"id", "id" : "r-1" , "par)", "\"r-1\""},
        IdCase{"AfterNestedParams", R"({"params":{"id":5,"list":[{"id":6}]},"id":-3,)", "-3"},
        IdCase{"NumberCutAtTheEnd", R"({"method":"x","id":12)", ""},
        IdCase{"StringCutAtTheEnd", R"({"method":"x","id":"ab)", ""},
        IdCase{"NotANumberOrString", R"({"id":true,"method":"x")", ""},
        IdCase{"NoId", R"({"method":"textDocument/didOpen","params":{"text":"..)", ""},
        IdCase{"NotAnObject", R"([{"id":1}])", ""},
        IdCase{"ParamsLongerThanTheHead", R"({"params":[1,2,3,4)", ""}),
    [](const testing::TestParamInfo<IdCase>& p) { return p.param.name; });

}  // namespace
}  // namespace lsp
