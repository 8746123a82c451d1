/*
 * Links the keys of site data files to the fields of the model through the fields' descriptions,
 * which name the keys in plain text. keys_named reads the keys out of one description;
 * fields_naming goes the other way, running it over the fields of the records that model_records
 * reaches. Nothing is cached, so each call searches the descriptions again.
 */
#include "lsp/field_sources.h"

#include <algorithm>

#include "model/model.h"

namespace lsp {
namespace {

// The colon counts as part of a key, so that a key is not found inside a longer one: "sbc" is not
// named by "sbc:network".
bool is_key_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
         c == '_' || c == '-';
}

// Where `description` first names `key` as a whole word, or npos.
std::size_t named_at(std::string_view description, std::string_view key) {
  // The search resumes one byte after a rejected match, since a whole word may still follow it.
  for (std::size_t at = description.find(key); at != std::string_view::npos;
       at = description.find(key, at + 1)) {
    const std::size_t end = at + key.size();
    const bool starts = at == 0 || !is_key_byte(description[at - 1]);
    // A colon followed by a space is punctuation, so "sbc:network: the" does name "sbc:network".
    const bool ends = end == description.size() || !is_key_byte(description[end]) ||
                      (description[end] == ':' && description.substr(end + 1).starts_with(' '));
    if (starts && ends) return at;
  }
  return std::string_view::npos;
}

// The same name can stand at different levels, so the level is compared too.
bool same_key(const sitedata::SiteKey& a, const sitedata::SiteKey& b) {
  return a.level == b.level && a.key == b.key;
}

}  // namespace

std::vector<sitedata::SiteKey> keys_named(std::string_view description) {
  std::vector<std::pair<std::size_t, sitedata::SiteKey>> found;
  for (const sitedata::SiteKey& key : sitedata::site_keys()) {
    const std::size_t at = named_at(description, key.key);
    if (at != std::string_view::npos) found.emplace_back(at, key);
  }
  // Orders the keys by where the description first names them. Keys of the same name at two levels
  // share a position, and the stable sort keeps them in the order of site_keys().
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<sitedata::SiteKey> keys;
  keys.reserve(found.size());
  for (const auto& [at, key] : found) keys.push_back(key);
  return keys;
}

std::vector<const tmpl::RecordType*> model_records() {
  // The vector is both the result and the queue of records still to visit. It is walked by index
  // because push_back may move its elements; `record` refers to the type itself and stays valid.
  std::vector<const tmpl::RecordType*> records{&model::psap_type()};
  for (std::size_t next = 0; next < records.size(); ++next) {
    const tmpl::RecordType& record = *records[next];
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      const tmpl::FieldType* type = record.field_type(i);
      if (type == nullptr || type->kind.record == nullptr) continue;
      // Adding a record once also ends the walk when records refer to each other in a cycle.
      if (std::find(records.begin(), records.end(), type->kind.record) == records.end()) {
        records.push_back(type->kind.record);
      }
    }
  }
  return records;
}

// The fields come in the order of model_records, root record first, and within a record in the
// order of its fields.
std::vector<ModelField> fields_naming(const sitedata::SiteKey& key) {
  std::vector<ModelField> fields;
  for (const tmpl::RecordType* record : model_records()) {
    for (std::size_t i = 0; i < record->fields.size(); ++i) {
      const tmpl::FieldType* type = record->field_type(i);
      if (type == nullptr) continue;
      const std::vector<sitedata::SiteKey> named = keys_named(type->description);
      if (std::any_of(named.begin(), named.end(),
                      [&](const sitedata::SiteKey& k) { return same_key(k, key); })) {
        fields.push_back(ModelField{record, i});
      }
    }
  }
  return fields;
}

}  // namespace lsp
