/*
 * Answers completion and hover for the keys of a site data file, and writes the Markdown that
 * explains a key. Both features find the line of the place, read a key from it, and ask key_place
 * which mapping that key belongs to; the level then selects among sitedata::site_keys(). The help
 * text joins the key's level and value kind with what model_use finds in the render model.
 */
#include "lsp/site_keys_help.h"

#include <algorithm>

#include "lsp/field_sources.h"
#include "lsp/position.h"
#include "lsp/site_outline.h"

namespace lsp {
namespace {

std::string_view value_text(sitedata::KeyValue value) {
  switch (value) {
    case sitedata::KeyValue::Text:
      return "text";
    case sitedata::KeyValue::Flag:
      return "flag: true or false (also yes/no, on/off, y/n)";
    case sitedata::KeyValue::AddressList:
      return "list of address pairs (ip6, ip4); the model takes the first two";
    case sitedata::KeyValue::Labels:
      return "labels mapping";
  }
  return "";
}

std::string_view level_text(sitedata::KeyLevel level) {
  switch (level) {
    case sitedata::KeyLevel::TopLevel:
      return "a top-level key";
    case sitedata::KeyLevel::Labels:
      return "a label in sbc:labels";
    case sitedata::KeyLevel::AddressPair:
      return "a key of an address pair in sbc:network or srx:network";
  }
  return "";
}

bool is_collection(sitedata::KeyValue value) {
  return value == sitedata::KeyValue::AddressList || value == sitedata::KeyValue::Labels;
}

std::string explanation(const sitedata::SiteKey& key) {
  std::string text = "**" + std::string(key.key) + "**: " + std::string(level_text(key.level)) +
                     " of the site data file; " + std::string(value_text(key.value)) + ".";
  const std::string use = model_use(key);
  if (!use.empty()) text += "\n\n" + use;
  return text;
}

// What completing `key` writes: the key alone when a colon follows the place
// already, else the key and its colon.
std::string completed(const sitedata::SiteKey& key, std::string_view after_place) {
  // With ": x" after the place the colon comes before the blank, so the key alone is written. In "
  // x:" the blank comes first, so that colon does not count as this key's. A collection gets no
  // space after its colon, as its value goes on the lines below.
  const std::size_t colon = after_place.find(':');
  const std::size_t blank = after_place.find_first_of(" \t");
  if (colon != std::string_view::npos && colon < blank) return std::string(key.key);
  return std::string(key.key) + (is_collection(key.value) ? ":" : ": ");
}

}  // namespace

std::vector<CompletionEntry> site_completions(std::string_view text, std::size_t offset) {
  std::vector<CompletionEntry> entries;
  offset = std::min(offset, text.size());
  const LineIndex lines(text);
  const std::size_t line = lines.line_of(offset);
  const std::size_t start = lines.start(line);
  // Only the text before the place is read, so a place past "key: " gives nothing, while an empty
  // line reads as an empty key at its indentation.
  const std::optional<OutlineLine> here = read_key_being_typed(text.substr(start, offset - start));
  if (!here) return entries;
  const std::optional<KeyPlace> place = key_place(text, lines, line, *here);
  if (!place) return entries;
  const std::string_view after = text.substr(offset, lines.end(line) - offset);
  for (const sitedata::SiteKey& key : sitedata::site_keys()) {
    if (key.level != place->level) continue;
    // `others` comes from the lines above and below, not from the place's own line, so a key
    // already written there is still offered.
    if (std::find(place->others.begin(), place->others.end(), key.key) != place->others.end()) {
      continue;
    }
    // The range runs from the key's first column to the place: with the line starting at 100, "
    // sb" typed and the place at 104, bytes 102 to 104 are replaced.
    entries.push_back(CompletionEntry{std::string(key.key), CompletionKind::Property,
                                      std::string(value_text(key.value)), explanation(key),
                                      ByteRange{start + here->key, offset}, completed(key, after)});
  }
  return entries;
}

std::optional<HoverText> site_hover(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const LineIndex lines(text);
  const std::size_t line = lines.line_of(offset);
  const std::size_t start = lines.start(line);
  const OutlineLine here = read_outline_line(text.substr(start, lines.end(line) - start));
  const std::size_t column = offset - start;
  // key_end itself counts as on the key, so the place just after its last character still hovers.
  // For a quoted key the range takes in the quotes, while key_text leaves them out.
  if (here.key == kNoColumn || column < here.key || column > here.key_end) return std::nullopt;
  const std::optional<KeyPlace> place = key_place(text, lines, line, here);
  if (!place) return std::nullopt;
  for (const sitedata::SiteKey& key : sitedata::site_keys()) {
    if (key.level == place->level && key.key == here.key_text) {
      return HoverText{ByteRange{start + here.key, start + here.key_end}, explanation(key)};
    }
  }
  return std::nullopt;
}

std::string model_use(const sitedata::SiteKey& key) {
  const std::vector<ModelField> fields = fields_naming(key);
  // When no field names the labels mapping itself, the labels in it that do reach a field are
  // listed instead; with none of those, the general answer below applies.
  if (fields.empty() && key.value == sitedata::KeyValue::Labels) {
    std::string used;
    for (const sitedata::SiteKey& label : sitedata::site_keys()) {
      if (label.level != sitedata::KeyLevel::Labels || fields_naming(label).empty()) continue;
      if (!used.empty()) used += ", ";
      used += '`';
      used += label.key;
      used += '`';
    }
    if (!used.empty()) return "The render model takes " + used + " from it.";
  }
  if (fields.empty()) return "The render model does not hold it: templates cannot read it.";
  // The first record is taken as the root, whose fields are shown bare; a field of another record
  // adds "of each" and that record's name.
  const tmpl::RecordType* root = model_records().front();
  std::string text = "In the render model:";
  for (const ModelField& field : fields) {
    const tmpl::FieldType& type = *field.record->field_type(field.index);
    text += "\n- `." + field.record->fields[field.index] + "`";
    if (field.record != root) text += " of each " + field.record->name;
    text += " (" + tmpl::type_name(type.kind) + "): " + type.description;
  }
  return text;
}

}  // namespace lsp
