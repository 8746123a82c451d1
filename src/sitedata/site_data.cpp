#include "sitedata/site_data.h"

#include "sitedata/document_reader.h"
#include "sitedata/record_decoder.h"

namespace sitedata {

base::Result<yamlDataStruct> decode(std::string_view bytes) {
  auto document = read_first_document(bytes);
  if (!document) return document.error();
  return decode_record(document.value());
}

}  // namespace sitedata
