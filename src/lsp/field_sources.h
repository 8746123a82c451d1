// Where the render model's fields come from in a site data file, read from
// the one line that the model's exposure table gives each field ("psap:dns:
// name, the site's short DNS name"): the site data keys that line names.
// Definition jumps from a field to those keys, and a site key's hover tells
// which fields it becomes.
#pragma once

#include <string_view>
#include <vector>

#include "sitedata/site_keys.h"
#include "tmpl/value.h"

namespace lsp {

// The keys of sitedata::site_keys() that `description` names, as whole
// words (a key's own characters neither before nor after it), in the order
// they first appear.
std::vector<sitedata::SiteKey> keys_named(std::string_view description);

// A field of one of the render model's record types.
struct ModelField {
  const tmpl::RecordType* record = nullptr;
  std::size_t index = 0;  // in record->fields
};

// The record types that templates can reach, from the model's psapData
// (model::psap_type()) through the kinds of its fields, each once.
std::vector<const tmpl::RecordType*> model_records();

// The fields of model_records() whose description names `key`.
std::vector<ModelField> fields_naming(const sitedata::SiteKey& key);

}  // namespace lsp
