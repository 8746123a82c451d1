// The shipped examples, which `make run` shows to new users, keep working.
#include <gtest/gtest.h>

#include "harness.h"

namespace e2e {
namespace {

TEST(Examples, RenderBothNodesOfTheExampleSite) {
  Scratch scratch;
  RunResult result = scratch.run({"-data", std::string(PSAPGEN_EXAMPLES) + "/site.yaml",
                                  "-template", std::string(PSAPGEN_EXAMPLES) + "/sbc.yaml.tmpl"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string first = scratch.read("cantonbe/sbc0-bern-north.cantonbe.psap.example.ch.yaml");
  const std::string second = scratch.read("cantonbe/sbc1-bern-north.cantonbe.psap.example.ch.yaml");
  EXPECT_NE(first.find("  hostname: sbc0-bern-north.cantonbe.psap.example.ch\n"),
            std::string::npos);
  EXPECT_NE(second.find("  hostname: sbc1-bern-north.cantonbe.psap.example.ch\n"),
            std::string::npos);
  EXPECT_NE(first.find("    # this node (1 of 2)\n"), std::string::npos);
  EXPECT_NE(second.find("    # this node (2 of 2)\n"), std::string::npos);
  EXPECT_NE(first.find("      priority: 002\n"), std::string::npos);
  EXPECT_NE(first.find("  listen: \"[fd42:be:10::11]:5061\"\n"), std::string::npos);
}

}  // namespace
}  // namespace e2e
