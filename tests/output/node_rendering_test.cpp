// Rendering the node files one after the other: the first failure stops the
// run, and one file under both names holds the second rendering alone.
#include "output/node_rendering.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
};

std::string content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class NodeRendering : public ScratchFolder {
 protected:
  // Renders `text` into <dir>/<run>/a.yaml and b.yaml (b a second name of a
  // when `one_file`).
  Outcome render(const std::string& text, bool one_file = false) {
    const std::string run = dir_ + "/" + std::to_string(runs_++);
    std::filesystem::create_directory(run);
    if (one_file) std::filesystem::create_symlink(run + "/a.yaml", run + "/b.yaml");
    std::vector<NodeFile> files;
    for (const char* name : {"/a.yaml", "/b.yaml"})
      files.push_back(NodeFile::create(run + name).value());
    base::Status status = render_node_files(model_, tmpl::parse("t.tmpl", text).value(), files);
    return Outcome{status ? "" : status.error().text, content(run + "/a.yaml"),
                   content(run + "/b.yaml")};
  }

  model::psapData model_ = two_node_model();
  int runs_ = 0;
};

TEST_F(NodeRendering, InTurnStopsAtTheFirstFailureAndLeavesTheSecondEmpty) {
  Outcome o = render("a{{if eq .SbcCurrent.Idx 1}}{{index .SbcData 5}}{{end}}b");
  EXPECT_EQ(o.error,
            "template: t.tmpl:1:30: executing \"t.tmpl\" at <index>: error calling index: "
            "index out of range: 5");
  EXPECT_EQ(o.first, "a");
  EXPECT_EQ(o.second, "");
}

TEST_F(NodeRendering, OneFileUnderTwoNamesHoldsTheSecondNodeOverTheFirst) {
  Outcome o = render("{{.SbcCurrent.Hostname}}\n", /*one_file=*/true);
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.first, "sbc1-psap1.acme.example.net\n");
  EXPECT_EQ(o.second, o.first);
}

// The first rendering is the longer one: written over it without emptying
// the file first, the second would leave the first one's end behind.
TEST_F(NodeRendering, OneFileUnderTwoNamesKeepsNothingOfTheLongerFirstRendering) {
  Outcome o = render("{{if eq .SbcCurrent.Idx 1}}first node, longer{{end}}{{.SbcCurrent.Idx}}\n",
                     /*one_file=*/true);
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.first, "2\n");
  EXPECT_EQ(o.second, o.first);
}

}  // namespace
}  // namespace output
