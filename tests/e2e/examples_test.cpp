// The shipped examples, which `make run` shows to new users, keep working.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "harness.h"

namespace e2e {
namespace {

// The child runs inside the scratch folder, so the inputs are named by paths built from
// PSAPGEN_EXAMPLES, and the node files land where `read` looks for them. A node file that was not
// written reads as "<missing>", which fails the searches below.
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

// The README shows what a misspelt field in the example template gives; it
// must be the binary's entry, to the byte.
TEST(Examples, TheReadmesRenderingFailureIsTheOneTheExampleGives) {
  const std::string readme = whole_file(PSAPGEN_README);
  const std::string misspelt = "`.SbcCurrent.IP6` on line 14 of\n`examples/sbc.yaml.tmpl`";
  ASSERT_NE(readme.find(misspelt), std::string::npos) << "the README no longer says where";
  const std::size_t entry_at = readme.find("template: sbc.yaml.tmpl:");
  ASSERT_NE(entry_at, std::string::npos);
  // The entry runs to the end of its line, newline included, as the binary's own entry does. With
  // no newline left, npos + 1 wraps to 0 and the huge count makes substr take the rest of the
  // text.
  const std::string entry = readme.substr(entry_at, readme.find('\n', entry_at) + 1 - entry_at);

  std::string tmpl = whole_file(std::string(PSAPGEN_EXAMPLES) + "/sbc.yaml.tmpl");
  const std::size_t field = tmpl.find(".SbcCurrent.Ip6");
  ASSERT_NE(field, std::string::npos);
  ASSERT_EQ(std::count(tmpl.begin(), tmpl.begin() + static_cast<std::ptrdiff_t>(field), '\n'), 13)
      << "line 14 no longer holds the first .SbcCurrent.Ip6";
  // Both spellings have 15 characters and only the first use changes, so every other position in
  // the template stays as it was.
  tmpl.replace(field, std::string(".SbcCurrent.Ip6").size(), ".SbcCurrent.IP6");

  Scratch scratch;
  scratch.write("sbc.yaml.tmpl", tmpl);
  RunResult result = scratch.run(
      {"-data", std::string(PSAPGEN_EXAMPLES) + "/site.yaml", "-template", "sbc.yaml.tmpl"});
  EXPECT_EQ(result.status, 1);
  // The harness has turned the entry's date and time into "[log] ", while the README text was cut
  // from "template:" on, so the prefix is put back here.
  EXPECT_EQ(result.err, "[log] " + entry);
}

}  // namespace
}  // namespace e2e
