// Which site data file a template's values come from.
#include "lsp/site_for_values.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "lsp/uri.h"

namespace lsp {
namespace {

// The lookup asks the file system, so each test gets a fresh temporary folder that holds the
// template's URI but no template file. TearDown removes site.yaml before the folder, because rmdir
// takes only empty ones.
class SiteForValues : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/site-for-values-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    ::unlink((folder_ + "/site.yaml").c_str());
    ::rmdir(folder_.c_str());
  }
  std::string template_uri() const { return file_uri(folder_ + "/sbc.tmpl"); }
  std::string folder_;
};

TEST_F(SiteForValues, SiteYamlBesideTheTemplateWhenItExists) {
  // Asked before the file is written, so the answer below can only come from its existence.
  EXPECT_EQ(site_for_values(template_uri(), "", "/w"), std::nullopt);
  std::ofstream(folder_ + "/site.yaml") << "psap:asn: 1\n";
  EXPECT_EQ(site_for_values(template_uri(), "", "/w"), folder_ + "/site.yaml");
  EXPECT_EQ(site_for_values("untitled:Untitled-1", "", "/w"), std::nullopt);
}

TEST_F(SiteForValues, TheSettingWhenItIsSet) {
  EXPECT_EQ(site_for_values(template_uri(), "/srv/a.yaml", "/w"), "/srv/a.yaml");
  // The URI is decoded, and the file need not exist: a setting is taken as it is.
  EXPECT_EQ(site_for_values(template_uri(), "file:///srv/b%20c.yaml", "/w"), "/srv/b c.yaml");
  EXPECT_EQ(site_for_values(template_uri(), "sites/x.yaml", "/w"), "/w/sites/x.yaml");
  // A relative setting starts at the folder passed third, or beside the template when that is
  // empty. An untitled template has no folder, so nothing is left to start from.
  EXPECT_EQ(site_for_values(template_uri(), "x.yaml", ""), folder_ + "/x.yaml");
  EXPECT_EQ(site_for_values("untitled:1", "x.yaml", ""), std::nullopt);
}

}  // namespace
}  // namespace lsp
