// Site data decoding of arbitrary bytes: any input ends in a record or an error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sitedata/site_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  base::Result<sitedata::yamlDataStruct> site = sitedata::decode(bytes);
  if (!site.ok() && site.error().text.rfind("yaml: ", 0) != 0) __builtin_trap();
  return 0;
}
