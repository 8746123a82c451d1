// What analyse_template() tells an editor: definitions and calls, the kinds
// met at each name of a chain, and the dot and variables of each action,
// also for a template that does not load yet.
#include <gtest/gtest.h>

#include <string>

#include "check_fixture.h"

namespace tmpl::checks {
namespace {

// Runs analyse_template() on short templates and checks what it reports about them: byte offsets,
// the kinds a name can have, and the dot and variables at each action. The tests get their result
// from analysed(), look up an action by its start with action_at() and compare kinds with only().
// Offsets count from 0, and end offsets lie just past the last byte. A template that does not load
// still gives a result, with loaded set to false.
Analysis analysed(const std::string& text) {
  base::Result<Analysis> analysis = analyse_template("t.tmpl", text, root_type());
  EXPECT_TRUE(analysis.ok());
  return analysis ? std::move(analysis).value() : Analysis{};
}

// Holds when exactly one kind is possible; a set that is also marked unknown fails even if its one
// listed kind matches.
bool only(const StaticKinds& kinds, Kind kind, const std::string& type) {
  return !kinds.unknown && kinds.kinds.size() == 1 && kinds.kinds[0].kind == kind &&
         type_name(kinds.kinds[0]) == type;
}

// Returns null if no action starts there. The pointer goes into the given Analysis, so that object
// has to outlive it.
const ActionInfo* action_at(const Analysis& analysis, std::size_t begin) {
  for (const ActionInfo& action : analysis.actions) {
    if (action.begin == begin) return &action;
  }
  return nullptr;
}

TEST(AnalysisTest, DefinitionsAndCalls) {
  const Analysis analysis = analysed("{{define \"d\"}}x{{end}}{{template \"d\" .}}");
  EXPECT_TRUE(analysis.loaded);
  ASSERT_EQ(analysis.definitions.size(), 1U);
  EXPECT_EQ(analysis.definitions[0].name, "d");
  // Points at the opening quote of the name, not at its first letter; the same goes for the call
  // below.
  EXPECT_EQ(analysis.definitions[0].name_offset, 9U);
  EXPECT_EQ(analysis.definitions[0].action_offset, 0U);
  EXPECT_EQ(analysis.definitions[0].end_offset, 22U);
  EXPECT_FALSE(analysis.definitions[0].is_block);
  ASSERT_EQ(analysis.calls.size(), 1U);
  EXPECT_EQ(analysis.calls[0].name, "d");
  EXPECT_EQ(analysis.calls[0].name_offset, 33U);
  EXPECT_EQ(analysis.calls[0].action_offset, 22U);
  EXPECT_TRUE(analysis.findings.empty());
}

TEST(AnalysisTest, KindsOfTheNamesOfAChain) {
  const Analysis analysis = analysed("{{.SbcCurrent.Ip6}}");
  ASSERT_EQ(analysis.names.size(), 2U);
  EXPECT_EQ(analysis.names[0].offset, 2U);
  // The leading dot belongs to the name: ".SbcCurrent" is 11 bytes from offset 2, so the next name
  // starts at 13.
  EXPECT_EQ(analysis.names[0].length, 11U);
  EXPECT_TRUE(only(analysis.names[0].receiver, Kind::Record, "psapData"));
  EXPECT_TRUE(only(analysis.names[0].yields, Kind::Record, "nodeData"));
  EXPECT_EQ(analysis.names[1].offset, 13U);
  EXPECT_TRUE(only(analysis.names[1].receiver, Kind::Record, "nodeData"));
  EXPECT_TRUE(only(analysis.names[1].yields, Kind::Text, "string"));
}

TEST(AnalysisTest, DotAndVariablesOfEachAction) {
  const Analysis analysis = analysed("{{range $i, $n := .SbcData}}{{$n.Idx}}{{end}}{{.Client}}");
  // The range, the two outputs and the {{end}} each count as an action.
  ASSERT_EQ(analysis.actions.size(), 4U);
  const ActionInfo* in_range = action_at(analysis, 28);
  ASSERT_NE(in_range, nullptr);
  EXPECT_EQ(in_range->end, 38U);
  EXPECT_TRUE(only(in_range->dot, Kind::Record, "nodeData"));
  // The latest declaration comes first and $, the root, last. After the {{end}} only $ is left.
  ASSERT_EQ(in_range->variables.size(), 3U);
  EXPECT_EQ(in_range->variables[0].name, "$n");
  EXPECT_EQ(in_range->variables[0].declared_at, 12U);
  EXPECT_TRUE(only(in_range->variables[0].kinds, Kind::Record, "nodeData"));
  EXPECT_EQ(in_range->variables[1].name, "$i");
  EXPECT_TRUE(only(in_range->variables[1].kinds, Kind::Int, "int"));
  EXPECT_EQ(in_range->variables[2].name, "$");
  EXPECT_TRUE(only(in_range->variables[2].kinds, Kind::Record, "psapData"));
  const ActionInfo* after = action_at(analysis, 45);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(only(after->dot, Kind::Record, "psapData"));
  EXPECT_EQ(after->variables.size(), 1U);
}

TEST(AnalysisTest, ADefinitionSeesEachKindItIsCalledWith) {
  const Analysis analysis = analysed(
      "{{define \"d\"}}{{.}}{{end}}{{template \"d\" .SbcCurrent}}{{template \"d\" .Client}}");
  const ActionInfo* inside = action_at(analysis, 14);
  ASSERT_NE(inside, nullptr);
  // One body, two calls: the record and the client value are both kept as possible kinds of the
  // dot.
  ASSERT_EQ(inside->dot.kinds.size(), 2U);
  EXPECT_FALSE(inside->dot.unknown);
}

// While the operator types, the template does not load: what was read up
// to there is analysed as if everything open had been closed.
TEST(AnalysisTest, WhatWasReadBeforeALoadFailure) {
  const std::string text = "{{range .SbcData}}{{.Hostname}} {{.SbcCurrent.";
  const Analysis analysis = analysed(text);
  EXPECT_FALSE(analysis.loaded);
  ASSERT_EQ(analysis.findings.size(), 1U);
  EXPECT_EQ(analysis.findings[0].check, "load");
  // The last "{{" opens the action still being typed. The range around it has no {{end}} yet, so
  // the dot there is one item of SbcData.
  const ActionInfo* typing = action_at(analysis, text.rfind("{{"));
  ASSERT_NE(typing, nullptr);
  EXPECT_TRUE(only(typing->dot, Kind::Record, "nodeData"));
}

TEST(AnalysisTest, AnUnfinishedDefinitionIsListed) {
  const Analysis analysis = analysed("{{define \"d\"}}{{if .}}{{.");
  EXPECT_FALSE(analysis.loaded);
  // Neither the {{if}} nor the {{define}} is closed, yet the definition is listed.
  ASSERT_EQ(analysis.definitions.size(), 1U);
  EXPECT_EQ(analysis.definitions[0].name, "d");
}

}  // namespace
}  // namespace tmpl::checks
