// Rendering the node files at once must end exactly as rendering them in
// turn does: the same status, the same error text, the same bytes in each
// file, whichever rendering fails or runs out of its share of memory.
#include "output/node_rendering.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "model/model.h"
#include "scratch_folder.h"
#include "tmpl/template.h"

namespace output {
namespace {

// Two nodes whose host names differ only in their first label.
model::psapData two_node_model() {
  sitedata::yamlDataStruct s;
  s.PsapDNSName = "psap1";
  s.PsapDNSDomain = "example.net";
  s.PsapAsn = "65001";
  s.SSHKeyName = "key";
  s.SSHKeyString = "ssh-ed25519 AAAA";
  s.ClusterNetPrefixIP6 = "fd00:10::/64";
  s.SbcLabels.ZelClient = "acme";
  s.SbcNetwork = {{"fd00::10/64", "10.1.2.3/24"}, {"fd00::11/64", "10.1.2.4/24"}};
  s.SrxNetwork = {{"fd00::1/64", "10.1.2.1/24"}, {"fd00::2/64", "10.1.2.2/24"}};
  return model::derive(s).value();
}

struct Outcome {
  std::string error;  // empty on success
  std::string first;
  std::string second;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "error \"" << o.error << "\", files of " << o.first.size() << " and "
            << o.second.size() << " bytes";
}

std::string content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr std::size_t kInTurn = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kAtOnce = 0;

class NodeRendering : public ScratchFolder {
 protected:
  // Renders `text` into <dir>/<run>/a.yaml and b.yaml (b a second name of a
  // when `one_file`), at once or in turn as `above` says.
  Outcome render(const std::string& text, std::size_t above, std::size_t max_memory,
                 bool one_file = false) {
    const std::string run = dir_ + "/" + std::to_string(runs_++);
    std::filesystem::create_directory(run);
    if (one_file) std::filesystem::create_symlink(run + "/a.yaml", run + "/b.yaml");
    std::vector<NodeFile> files;
    for (const char* name : {"/a.yaml", "/b.yaml"})
      files.push_back(NodeFile::create(run + name).value());
    RenderPlan plan;
    plan.at_once_above_bytes = above;
    plan.limits.max_memory = max_memory;
    base::Status status =
        render_node_files(model_, tmpl::parse("t.tmpl", text).value(), files, plan);
    return Outcome{status ? "" : status.error().text, content(run + "/a.yaml"),
                   content(run + "/b.yaml")};
  }

  // Whether one rendering of `text` for the first or second node fits in `max_memory`.
  bool fits(const std::string& text, std::size_t node, std::size_t max_memory) const {
    model::psapData copy = model_;
    copy.SbcCurrent = copy.SbcData[node];
    tmpl::StringSink sink;
    tmpl::RenderLimits limits;
    limits.max_memory = max_memory;
    return tmpl::render(tmpl::parse("t.tmpl", text).value(), model::to_value(copy).value(), sink,
                        limits)
        .ok();
  }

  model::psapData model_ = two_node_model();
  int runs_ = 0;
};

constexpr std::size_t kBudget = tmpl::kDefaultMaxMemory;
// A budget of which a 600-byte text needs more than half but less than all.
constexpr std::size_t kSmallBudget = 1000;

const std::string kPadding(600'000, '.');  // more than two blocks of output
const std::string kBig = "{{if eq .SbcCurrent.Idx NODE}}{{len (printf \"%0600d\" 0)}}{{end}}";

std::string for_node(std::string text, const char* node) {
  for (std::size_t at; (at = text.find("NODE")) != std::string::npos;) text.replace(at, 4, node);
  return text;
}

struct Case {
  const char* name;
  std::string text;
  std::size_t max_memory;
};

const Case kCases[] = {
    {"BothRender", kPadding + "{{.SbcCurrent.Hostname}}\n{{range .SbcData}}{{.Ip4}} {{end}}\n",
     kBudget},
    {"FirstFailsAfterBlocksWereWritten",
     kPadding + "{{if eq .SbcCurrent.Idx 1}}{{index .SbcData 5}}{{end}}after", kBudget},
    {"SecondFailsAfterBlocksWereWritten",
     kPadding + "{{if eq .SbcCurrent.Idx 2}}{{index .SbcData 5}}{{end}}after", kBudget},
    {"BothFail", "x{{.SbcCurrent.Missing}}", kBudget},
    {"FirstNeedsMoreThanHalfTheMemory", for_node(kBig, "1"), kSmallBudget},
    {"SecondNeedsMoreThanHalfTheMemory", for_node(kBig, "2"), kSmallBudget},
    {"BothNeedMoreThanHalfTheMemory", for_node(kBig, ".SbcCurrent.Idx"), kSmallBudget},
    {"SecondNeedsMoreThanTheWholeBudget", for_node(kBig, "2"), 500},
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class AtOnceAsInTurn : public NodeRendering, public testing::WithParamInterface<Case> {};

TEST_P(AtOnceAsInTurn, SameStatusErrorAndBytes) {
  const Case& c = GetParam();
  Outcome in_turn = render(c.text, kInTurn, c.max_memory);
  EXPECT_EQ(render(c.text, kAtOnce, c.max_memory), in_turn);
  EXPECT_EQ(render(c.text, kAtOnce, c.max_memory, /*one_file=*/true),
            render(c.text, kInTurn, c.max_memory, /*one_file=*/true));
}

INSTANTIATE_TEST_SUITE_P(Table, AtOnceAsInTurn, testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(NodeRendering, TheMemoryCasesNeedMoreThanHalfTheBudgetAndNoMoreThanAll) {
  const std::string text = for_node(kBig, ".SbcCurrent.Idx");
  for (std::size_t node : {0u, 1u}) {
    EXPECT_FALSE(fits(text, node, kSmallBudget / 2));
    EXPECT_TRUE(fits(text, node, kSmallBudget));
  }
}

TEST_F(NodeRendering, InTurnStopsAtTheFirstFailureAndLeavesTheSecondEmpty) {
  for (std::size_t above : {kInTurn, kAtOnce}) {
    Outcome o = render("a{{if eq .SbcCurrent.Idx 1}}{{index .SbcData 5}}{{end}}b", above, kBudget);
    EXPECT_EQ(o.error,
              "template: t.tmpl:1:30: executing \"t.tmpl\" at <index>: error calling index: "
              "index out of range: 5");
    EXPECT_EQ(o.first, "a");
    EXPECT_EQ(o.second, "");
  }
}

TEST_F(NodeRendering, OneFileUnderTwoNamesHoldsTheSecondNodeOverTheFirst) {
  Outcome o = render("{{.SbcCurrent.Hostname}}\n", kAtOnce, kBudget, /*one_file=*/true);
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.first, "sbc1-psap1.acme.example.net\n");
  EXPECT_EQ(o.second, o.first);
}

}  // namespace
}  // namespace output
