/*
 * Lays the client's JSON over the current settings by a table that pairs each name with a Settings
 * member and its default. apply_settings runs through that table once for each accepted shape, all
 * writing to the same Settings. The problems of all passes gather in one list, so a setting that
 * is wrong in two shapes is reported twice.
 */
#include "lsp/settings.h"

#include <string_view>

namespace lsp {
namespace {

struct Setting {
  std::string_view name;
  std::string Settings::*member;
  std::string_view fallback;
};

constexpr Setting kSettings[] = {
    {"site", &Settings::site, ""},
    {"templatePattern", &Settings::template_pattern, kDefaultTemplatePattern},
    {"sitePattern", &Settings::site_pattern, ""},
};

// The settings in `object` whose names are the settings' names after
// `prefix`.
void take(const nlohmann::json& object, std::string_view prefix, Settings& settings,
          std::vector<std::string>& problems) {
  for (const Setting& setting : kSettings) {
    const std::string name = std::string(prefix) + std::string(setting.name);
    const auto value = object.find(name);
    if (value == object.end()) continue;
    if (value->is_null() || (value->is_string() && value->get_ref<const std::string&>().empty())) {
      settings.*setting.member = std::string(setting.fallback);
    } else if (value->is_string()) {
      settings.*setting.member = value->get<std::string>();
    } else {
      problems.push_back("psapgen." + std::string(setting.name) + " must be a string");
    }
  }
}

}  // namespace

std::vector<std::string> apply_settings(const nlohmann::json& json, Settings& settings) {
  std::vector<std::string> problems;
  if (!json.is_object()) return problems;
  // The order of the passes decides which shape wins: {"site": "a", "psapgen": {"site": "b"}}
  // stores "a" first and ends with "b".
  take(json, "", settings, problems);
  take(json, "psapgen.", settings, problems);
  if (const auto nested = json.find("psapgen"); nested != json.end() && nested->is_object()) {
    take(*nested, "", settings, problems);
  }
  return problems;
}

}  // namespace lsp
