// Decoding a document tree into the site data record.
#pragma once

#include "base/result.h"
#include "sitedata/document.h"
#include "sitedata/site_data.h"

namespace sitedata {

// Fills a new, empty record from `document`:
// - keys are read as text and compared exactly; keys that match no field,
//   null keys and their values are skipped without looking at the values;
// - text fields take the scalar's text as written, flags take true/false
//   and the yes/no/on/off words, lists drop null items;
// - a mapping with a repeated key is reported and not decoded (an address
//   pair with one is dropped from its list);
// - `<<` merges a mapping, an alias of one, or a list of those: own keys
//   win over merged ones, and the first merged mapping wins. A merged
//   mapping with a repeated key is reported and contributes nothing.
// Type failures and repeated keys are collected into one error; alias, tag,
// base64, merge and excessive aliasing failures stop at once.
base::Result<yamlDataStruct> decode_record(const Document& document);

}  // namespace sitedata
