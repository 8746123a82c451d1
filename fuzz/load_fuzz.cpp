// Template loading of arbitrary text: any input ends in a template or an
// error, and reading lone chains such as {{.A.B}} in one scan compiles the
// same code, or fails with the same text, as reading them token by token.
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
  using tmpl::detail::ChainReading;
  const auto one_scan =
      tmpl::detail::build_template_set("fuzz.tmpl", std::string(text), ChainReading::OneScan);
  const auto by_token =
      tmpl::detail::build_template_set("fuzz.tmpl", std::string(text), ChainReading::TokenByToken);
  if (one_scan.ok() != by_token.ok()) return false;
  if (!one_scan.ok()) return one_scan.error().text == by_token.error().text;
  const tmpl::detail::TemplateSet& a = *one_scan.value();
  const tmpl::detail::TemplateSet& b = *by_token.value();
  return a.code.size() == b.code.size() &&
         std::memcmp(a.code.data(), b.code.data(), a.code.size()) == 0 && a.pool == b.pool &&
         a.links.size() == b.links.size() && a.definitions.size() == b.definitions.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  base::Result<tmpl::Template> loaded = tmpl::parse("fuzz.tmpl", text);
  if (!loaded.ok() && loaded.error().text.rfind("template: fuzz.tmpl:", 0) != 0) __builtin_trap();
  if (!same_code(text)) __builtin_trap();
  return 0;
}
