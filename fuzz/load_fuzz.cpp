// Template loading of arbitrary text: any input ends in a template or an error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tmpl/template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  base::Result<tmpl::Template> loaded = tmpl::parse("fuzz.tmpl", text);
  if (!loaded.ok() && loaded.error().text.rfind("template: fuzz.tmpl:", 0) != 0) __builtin_trap();
  return 0;
}
