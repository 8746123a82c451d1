// Template loading of arbitrary text: any input ends in a template or an
// error, and reading the common actions in one scan of their text compiles
// the same code, or fails with the same text, as reading every action token
// by token.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tmpl/detail/compiler.h"
#include "tmpl/detail/template_set.h"
#include "tmpl/template.h"

namespace {

bool same_code(std::string_view text) {
  using tmpl::detail::ActionReading;
  using tmpl::detail::LoadWay;
  const auto one_scan = tmpl::detail::build_template_set("fuzz.tmpl", std::string(text),
                                                         LoadWay{ActionReading::OneScan});
  const auto by_token = tmpl::detail::build_template_set("fuzz.tmpl", std::string(text),
                                                         LoadWay{ActionReading::TokenByToken});
  if (one_scan.ok() != by_token.ok()) return false;
  if (!one_scan.ok()) return one_scan.error().text == by_token.error().text;
  const tmpl::detail::TemplateSet& a = *one_scan.value();
  const tmpl::detail::TemplateSet& b = *by_token.value();
  auto same_link = [](const tmpl::detail::ChainLink& x, const tmpl::detail::ChainLink& y) {
    return x.slot == y.slot && x.next == y.next;
  };
  auto same_definition = [](const tmpl::detail::Definition& x, const tmpl::detail::Definition& y) {
    return x.name == y.name && x.entry == y.entry && x.slots == y.slots && x.pos == y.pos;
  };
  return a.code.size() == b.code.size() &&
         std::memcmp(a.code.data(), b.code.data(), a.code.size()) == 0 && a.pool == b.pool &&
         std::equal(a.links.begin(), a.links.end(), b.links.begin(), b.links.end(), same_link) &&
         std::equal(a.definitions.begin(), a.definitions.end(), b.definitions.begin(),
                    b.definitions.end(), same_definition) &&
         a.main == b.main;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  base::Result<tmpl::Template> loaded = tmpl::parse("fuzz.tmpl", text);
  if (!loaded.ok() && loaded.error().text.rfind("template: fuzz.tmpl:", 0) != 0) __builtin_trap();
  if (!same_code(text)) __builtin_trap();
  return 0;
}
