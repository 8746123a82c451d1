// Site data decoding of arbitrary bytes: any input ends in a record or an
// error whose text begins "yaml: ", and a report of collected failures
// stays within its bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sitedata/site_data.h"
#include "sitedata/unmarshal_failures.h"

namespace {

// The closing line "  ... and N more unmarshal errors" after the listed part.
constexpr std::size_t kClosingLineRoom = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  base::Result<sitedata::yamlDataStruct> site = sitedata::decode(bytes);
  if (site.ok()) return 0;
  const std::string& text = site.error().text;
  if (text.rfind("yaml: ", 0) != 0) __builtin_trap();
  if (text.size() > sitedata::kMaxReportBytes + kClosingLineRoom) __builtin_trap();
  return 0;
}
