// Template loading of arbitrary text: any input ends in a template or an
// error, and reading the actions of a lone term in one scan of their text
// compiles the same code, or fails with the same text, as reading every
// action token by token.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tmpl/detail/compiler.h"
#include "tmpl/detail/disassemble.h"
#include "tmpl/detail/template_set.h"
#include "tmpl/template.h"

namespace {

// The listing of a load (disassemble.h), or its error.
std::string listing(std::string_view text, tmpl::detail::ActionReading reading) {
  const auto loaded = tmpl::detail::build_template_set("fuzz.tmpl", std::string(text), reading);
  if (!loaded.ok()) return "error: " + loaded.error().text;
  return tmpl::detail::disassemble(*loaded.value());
}

bool same_code(std::string_view text) {
  using tmpl::detail::ActionReading;
  return listing(text, ActionReading::OneScan) == listing(text, ActionReading::TokenByToken);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  base::Result<tmpl::Template> loaded = tmpl::parse("fuzz.tmpl", text);
  if (!loaded.ok() && loaded.error().text.rfind("template: fuzz.tmpl:", 0) != 0) __builtin_trap();
  if (!same_code(text)) __builtin_trap();
  return 0;
}
