/*
 * Finds where a name in a template is defined, and lists the template's own definitions, from a
 * new analysis of the text for each request. A place is first tried as the name in a sub-template
 * call; only when that yields nothing is it tried as a field, whose description names site data
 * keys that are then searched for in the site file. Targets in the template have an empty URI and
 * a byte range, those in the site file a URI and a line. A failed analysis or read gives an empty
 * answer.
 */
#include "lsp/template_navigation.h"

#include <algorithm>
#include <optional>
#include <string>

#include "lsp/chain_at.h"
#include "lsp/field_sources.h"
#include "lsp/record_kinds.h"
#include "lsp/site_values.h"
#include "lsp/uri.h"
#include "model/model.h"
#include "sitedata/site_keys.h"
#include "tmpl/check.h"

namespace lsp {
namespace {

// The quoted text that begins at `at`: to past its closing quote, or to the
// end of its line.
ByteRange quoted_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return ByteRange{at, at};
  const char quote = text[at];
  std::size_t end = at + 1;
  // Only a backquoted string may run over several lines; the others stop at the newline, so an
  // unclosed quote does not take in the rest of the file.
  while (end < text.size() && text[end] != quote && (quote == '`' || text[end] != '\n')) {
    // A backslash takes the next byte with it, so "a\"b" is read as one text of 6 bytes. The step
    // of 2 can pass the end of the text, hence the std::min below.
    end += quote != '`' && text[end] == '\\' ? std::size_t{2} : std::size_t{1};
  }
  end = std::min(end, text.size());
  return ByteRange{at, end < text.size() && text[end] == quote ? end + 1 : end};
}

std::vector<TargetLocation> defined_names(const tmpl::Analysis& analysis, std::string_view text,
                                          std::size_t offset) {
  std::vector<TargetLocation> targets;
  for (const tmpl::CallInfo& call : analysis.calls) {
    const ByteRange name = quoted_at(text, call.name_offset);
    // The range includes both quotes but not the byte after the closing one.
    if (offset < name.begin || offset >= name.end) continue;
    for (const tmpl::DefinitionInfo& definition : analysis.definitions) {
      if (definition.name == call.name) {
        targets.push_back(TargetLocation{"", quoted_at(text, definition.name_offset), 0});
      }
    }
    // The place can be in one call only, so the search ends here even when no definition has that
    // name.
    break;
  }
  return targets;
}

// The first record type that has the field decides. Null means that no type has it or that its
// type is not described; callers treat both alike.
const tmpl::FieldType* field_of(std::string_view text, const tmpl::NameInfo& info) {
  const std::string_view name = name_text(text, info);
  for (const tmpl::RecordType* type : record_types(info.receiver)) {
    const int field = type->field_index(name);
    if (field >= 0) return type->field_type(static_cast<std::size_t>(field));
  }
  return nullptr;
}

std::vector<std::string_view> lists_named(const std::vector<sitedata::SiteKey>& keys) {
  std::vector<std::string_view> lists;
  for (const sitedata::SiteKey& key : keys) {
    if (key.value == sitedata::KeyValue::AddressList) lists.push_back(key.key);
  }
  return lists;
}

// The lists whose pairs the field at the end of `chain` may be read from.
std::vector<std::string_view> lists_of(std::string_view text, const ChainAt& chain,
                                       const std::vector<sitedata::SiteKey>& keys) {
  std::vector<std::string_view> lists = lists_named(keys);
  // Walks from the name before the last one back to index 0; a chain of one name skips the loop.
  // The chain must hold at least one name, or the subtraction wraps.
  for (std::size_t i = chain.names.size() - 1; i-- > 0;) {
    const tmpl::FieldType* earlier = field_of(text, *chain.names[i]);
    if (earlier == nullptr) continue;
    const std::vector<std::string_view> named = lists_named(keys_named(earlier->description));
    // A name that mentions no list says nothing about the choice, so the walk goes on to the one
    // before it.
    if (named.empty()) continue;
    std::vector<std::string_view> both;
    for (const std::string_view list : lists) {
      if (std::find(named.begin(), named.end(), list) != named.end()) both.push_back(list);
    }
    // The nearest name that mentions lists decides. If the field's own lists are A and B and that
    // name has only A, A remains; with nothing in common, the field's own lists are kept.
    if (!both.empty()) lists = std::move(both);
    break;
  }
  return lists;
}

bool contains(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<TargetLocation> site_key_lines(const TemplateContext& at,
                                           const tmpl::Analysis& analysis) {
  std::vector<TargetLocation> targets;
  const std::optional<ChainAt> chain = chain_at(analysis, at.text, at.offset);
  if (!chain || !at.site_path) return targets;
  const tmpl::FieldType* field = field_of(at.text, chain->at());
  if (field == nullptr) return targets;
  const std::vector<sitedata::SiteKey> keys = keys_named(field->description);
  const std::vector<std::string_view> lists = lists_of(at.text, *chain, keys);
  std::vector<std::string_view> pair_keys;
  std::vector<std::string_view> plain_keys;  // top-level keys and labels
  for (const sitedata::SiteKey& key : keys) {
    // Pair keys are kept apart because they count only inside the right list. The address lists
    // themselves are already in `lists`.
    if (key.level == sitedata::KeyLevel::AddressPair) {
      pair_keys.push_back(key.key);
    } else if (key.value != sitedata::KeyValue::AddressList) {
      plain_keys.push_back(key.key);
    }
  }
  base::Result<std::string> bytes = site_text(*at.site_path, at.site_text);
  if (!bytes) return targets;
  const std::string uri = file_uri(*at.site_path);
  std::vector<std::string_view> seen;
  for (const sitedata::KeyLine& line : sitedata::key_lines(bytes.value())) {
    bool wanted = false;
    // Items count from 0: with two nodes per list, the pairs 0 and 1 can match and pair 2 cannot.
    // Pairs skip the `seen` test, since the same key in another pair is a target of its own.
    if (line.level == sitedata::KeyLevel::AddressPair) {
      wanted = contains(pair_keys, line.key) && contains(lists, line.list) &&
               line.item < model::kNodesPerList;
    } else if (contains(plain_keys, line.key) || (pair_keys.empty() && contains(lists, line.key))) {
      // A list's own line is a target only when the field names no pair key; otherwise the lines
      // inside its pairs are the more exact answer.
      wanted = !contains(seen, line.key);  // a repeated key: its first line
      seen.push_back(line.key);
    }
    // Key lines count from 1 and targets from 0; a line of 0 stays 0.
    if (wanted) targets.push_back(TargetLocation{uri, {}, line.line > 0 ? line.line - 1 : 0});
  }
  return targets;
}

}  // namespace

std::vector<TargetLocation> template_definition(const TemplateContext& at) {
  base::Result<tmpl::Analysis> analysis =
      tmpl::analyse_template(at.name, at.text, model::psap_type());
  if (!analysis) return {};
  std::vector<TargetLocation> targets = defined_names(analysis.value(), at.text, at.offset);
  // Also reached from a call whose sub-template is not defined in this text.
  if (targets.empty()) targets = site_key_lines(at, analysis.value());
  return targets;
}

std::vector<SymbolEntry> template_symbols(std::string_view name, std::string_view text) {
  std::vector<SymbolEntry> symbols;
  base::Result<tmpl::Analysis> analysis = tmpl::analyse_template(name, text, model::psap_type());
  if (!analysis) return symbols;
  for (const tmpl::DefinitionInfo& definition : analysis.value().definitions) {
    // An end before the start gives an empty range, not a reversed one.
    const ByteRange whole{definition.action_offset,
                          std::max(definition.end_offset, definition.action_offset)};
    ByteRange selection = quoted_at(text, definition.name_offset);
    // The protocol wants the selection inside the whole range. The end is cut first and the
    // beginning against the new end: with a whole of 10 to 20, a name at 22 to 25 becomes 20 to
    // 20.
    selection.end = std::min(selection.end, whole.end);
    selection.begin = std::min(selection.begin, selection.end);
    symbols.push_back(SymbolEntry{definition.name, whole, selection});
  }
  return symbols;
}

}  // namespace lsp
