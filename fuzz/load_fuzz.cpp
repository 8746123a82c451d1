// Template loading of arbitrary text: any input ends in a template or an
// error, and reading lone chains such as {{.A.B}} in one scan compiles the
// same code, or fails with the same text, as reading them token by token.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tmpl/detail/compiler.h"
#include "tmpl/detail/parser.h"
#include "tmpl/detail/template_set.h"
#include "tmpl/template.h"

namespace {

bool same_code(std::string_view text) {
  tmpl::detail::TemplateSet sets[2];
  std::string errors[2];
  for (int scan = 0; scan < 2; ++scan) {
    tmpl::detail::TemplateSet& set = sets[scan];
    set.name = "fuzz.tmpl";
    set.text = std::string(text);
    tmpl::detail::Compiler compiler(set);
    tmpl::detail::Parser<tmpl::detail::Compiler> parser(set.name, set.text, compiler);
    parser.scan_print_chains(scan == 1);
    if (base::Status parsed = parser.parse_template(); !parsed) errors[scan] = parsed.error().text;
  }
  if (errors[0] != errors[1]) return false;
  if (!errors[0].empty()) return true;
  const tmpl::detail::TemplateSet& a = sets[0];
  const tmpl::detail::TemplateSet& b = sets[1];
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
