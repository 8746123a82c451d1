// The shapes of settings the server takes, and what stays when one is wrong.
#include "lsp/settings.h"

#include <gtest/gtest.h>

namespace lsp {
namespace {

Settings applied(const nlohmann::json& json, Settings settings = {}) {
  EXPECT_TRUE(apply_settings(json, settings).empty());
  return settings;
}

TEST(Settings, DefaultsAndEveryShape) {
  const Settings defaults;
  EXPECT_EQ(defaults.site, "");
  EXPECT_EQ(defaults.template_pattern, "*.tmpl");
  EXPECT_EQ(defaults.site_pattern, "");
  EXPECT_EQ(applied({{"site", "a.yaml"}}).site, "a.yaml");
  EXPECT_EQ(applied({{"psapgen.templatePattern", "*.t"}}).template_pattern, "*.t");
  EXPECT_EQ(applied({{"psapgen", {{"sitePattern", "s/*.yaml"}}}}).site_pattern, "s/*.yaml");
  // The nested shape wins over the dotted one, which wins over the flat one.
  EXPECT_EQ(applied({{"site", "1"}, {"psapgen.site", "2"}, {"psapgen", {{"site", "3"}}}}).site,
            "3");
}

TEST(Settings, AbsentKeepsNullAndEmptyReset) {
  Settings set = applied({{"site", "x"}, {"templatePattern", "*.t"}});
  EXPECT_EQ(applied({{"other", 1}}, set).site, "x");
  EXPECT_EQ(applied({{"site", nullptr}}, set).site, "");
  EXPECT_EQ(applied({{"templatePattern", ""}}, set).template_pattern, "*.tmpl");
  EXPECT_EQ(applied(nullptr, set).site, "x");
}

TEST(Settings, WrongTypesAreNamedAndKeepTheirValue) {
  Settings settings;
  settings.site = "kept";
  EXPECT_EQ(apply_settings({{"psapgen", {{"site", 7}, {"sitePattern", {1}}}}}, settings),
            (std::vector<std::string>{"psapgen.site must be a string",
                                      "psapgen.sitePattern must be a string"}));
  EXPECT_EQ(settings.site, "kept");
}

}  // namespace
}  // namespace lsp
