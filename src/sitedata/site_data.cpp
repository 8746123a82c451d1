/*
 * Runs the decode in two stages, parsing the first document and then filling the record from it; a
 * parsing failure is returned before the second stage starts.
 */
#include "sitedata/site_data.h"

#include <array>
#include <new>
#include <string_view>

#include "sitedata/document_reader.h"
#include "sitedata/record_decoder.h"
#include "sitedata/record_fields.h"

namespace sitedata {
namespace {

// Evaluated at compile time from the field table, so the keys keep its order and need no
// allocation.
constexpr auto top_level_keys() {
  constexpr auto& fields = RecordFields<yamlDataStruct>::kFields;
  std::array<std::string_view, fields.size()> keys{};
  for (std::size_t i = 0; i < fields.size(); ++i) keys[i] = fields[i].key;
  return keys;
}

}  // namespace

base::Result<yamlDataStruct> decode(std::string_view bytes) {
  static constexpr auto kTopLevelKeys = top_level_keys();
  try {
    auto document = read_first_document(bytes, kTopLevelKeys);
    if (!document) return document.error();
    return decode_record(document.value());
  } catch (const std::bad_alloc&) {
    // Everything the decode allocated is released by now.
    return base::Error{"yaml: out of memory"};
  }
}

}  // namespace sitedata
