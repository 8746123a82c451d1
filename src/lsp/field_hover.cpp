/*
 * Builds the hover for the field or method name at an offset of a template. field_hover analyses
 * the template, finds the chain there, and has explained() look the name up in the record types it
 * may be read from. For a field, values() renders the site data and follows the chain through the
 * results, either from the root of each rendering or from the items of its lists. Problems with
 * the site data become a sentence in the hover, while a template that cannot be analysed, or a
 * place without a known name, gives no hover.
 */
#include "lsp/field_hover.h"

#include <string>
#include <vector>

#include "lsp/chain_at.h"
#include "lsp/record_kinds.h"
#include "lsp/site_values.h"
#include "model/model.h"
#include "tmpl/check.h"

namespace lsp {
namespace {

// `text` as Markdown inline code, its control characters written as
// escapes and cut at kMaxShownValueBytes.
std::string code_span(std::string_view text) {
  // The limit counts bytes as shown, escapes included, so a last escape can carry the result
  // slightly past it: 199 bytes and then "\x1b" make 203.
  std::string shown;
  std::size_t at = 0;
  for (; at < text.size() && shown.size() < kMaxShownValueBytes; ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0xF];
    } else {
      shown += static_cast<char>(c);
    }
  }
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so a character begun before the cut is
  // finished here instead of being split.
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
    shown += text[at++];  // the rest of the character that was cut
  }
  // Markdown closes inline code at a run of backticks as long as the opening one, so the fence is
  // one longer than the longest run inside: "a``b" is fenced with three.
  std::size_t run = 0;
  std::size_t longest = 0;
  for (const char c : shown) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(longest + 1, '`');
  // A backtick at either edge would merge with the fence; Markdown strips one space from both
  // sides when it shows the code.
  const bool pad = shown.starts_with('`') || shown.ends_with('`');
  std::string span = fence + (pad ? " " : "") + shown + (pad ? " " : "") + fence;
  // The size given is that of the whole value before escaping, not of the part shown.
  if (at < text.size()) span += " \u2026 (" + std::to_string(text.size()) + " bytes)";
  return span;
}

// Has no escaping, so it suits text without backticks, such as the numbers it is given here; other
// text goes through code_span.
std::string ticked(const std::string& text) {
  std::string out(1, '`');
  out += text;
  out += '`';
  return out;
}

std::string shown(const tmpl::Value& value) {
  switch (value.kind()) {
    case tmpl::Kind::Absent:
      return "no value";
    case tmpl::Kind::Bool:
      return value.as_bool() ? "`true`" : "`false`";
    case tmpl::Kind::Int:
      return ticked(std::to_string(value.as_int()));
    case tmpl::Kind::Byte:
      return ticked(std::to_string(value.as_byte()));
    case tmpl::Kind::Float:
      return ticked(std::to_string(value.as_float()));
    case tmpl::Kind::Text:
      return value.as_text().empty() ? "empty" : code_span(value.as_text());
    case tmpl::Kind::List:
      return "a list of " + std::to_string(value.as_list().items.size()) + " " +
             std::string(value.as_list().elem_type);
    case tmpl::Kind::Record:
      return "a " + value.type_name();
  }
  return {};
}

// `value` followed along the chain's names, or nothing where a name is no
// field of it.
std::optional<tmpl::Value> walked(tmpl::Value value, std::string_view text, const ChainAt& chain) {
  for (const tmpl::NameInfo* name : chain.names) {
    // A name can be followed only in a record, so a chain that goes on after a text, a list or an
    // absent value gives nothing.
    if (value.kind() != tmpl::Kind::Record) return std::nullopt;
    const tmpl::RecordData& record = value.as_record();
    const int field = record.type->field_index(name_text(text, *name));
    if (field < 0) return std::nullopt;
    // `record` may refer to data that `value` holds, so the field is copied out before `value` is
    // overwritten.
    tmpl::Value next = record.fields[static_cast<std::size_t>(field)];
    value = std::move(next);
  }
  return value;
}

std::string values_in_renderings(std::string_view text, const ChainAt& chain,
                                 const std::vector<NodeRendering>& renderings) {
  std::string out;
  for (const NodeRendering& rendering : renderings) {
    const std::optional<tmpl::Value> value = walked(rendering.data, text, chain);
    // One rendering where the chain cannot be followed empties the whole list, so that a partial
    // one is not taken for complete.
    if (!value) return {};
    out += "\n- rendering for " + rendering.node + ": " + shown(*value);
  }
  return out;
}

// The values in each item of the root's lists of records of `type`.
std::string values_in_items(std::string_view text, const ChainAt& chain,
                            const tmpl::RecordType& type, const NodeRendering& rendering) {
  // Looks through the root's direct fields only; lists nested deeper are not searched. The caller
  // must pass a rendering whose data is a record.
  std::string out;
  const tmpl::RecordData& root = rendering.data.as_record();
  for (std::size_t i = 0; i < root.fields.size(); ++i) {
    const tmpl::Value& list = root.fields[i];
    if (list.kind() != tmpl::Kind::List) continue;
    const tmpl::ListView items = list.as_list();
    for (std::size_t k = 0; k < items.items.size(); ++k) {
      const tmpl::Value& item = items.items[k];
      // Record types are compared by address, so `type` must be the very object that the items
      // point to.
      if (item.kind() != tmpl::Kind::Record || item.as_record().type != &type) continue;
      const std::optional<tmpl::Value> value = walked(item, text, chain);
      if (!value) return {};
      // Items are numbered from 1 for the reader: k = 0 is shown as "item 1".
      out +=
          "\n- " + root.type->fields[i] + " item " + std::to_string(k + 1) + ": " + shown(*value);
    }
  }
  return out;
}

// Gives the values as a paragraph of the hover, or the reason there are none; empty when there is
// nothing to say.
std::string values(const TemplateContext& at, const ChainAt& chain) {
  if (!at.site_path) {
    return "No site data file for values: set `psapgen.site`, or put a `site.yaml` beside the "
           "template.";
  }
  // Without a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole path.
  const std::string site = at.site_path->substr(at.site_path->rfind('/') + 1);
  base::Result<std::string> bytes = site_text(*at.site_path, at.site_text);
  if (!bytes) return "No values: " + bytes.error().text;
  base::Result<std::vector<NodeRendering>> renderings = node_renderings(bytes.value());
  if (!renderings) return "No values: " + site + ": " + renderings.error().text;
  // Also what allows front() to be called on the renderings below.
  if (renderings.value().empty()) return {};
  const tmpl::StaticKinds& base = chain.names.front()->receiver;
  // The receiver of the chain's first name tells what the chain starts from. After ")" the value
  // comes from a pipeline, which is not evaluated here, so its kind alone is not enough to find
  // it.
  if (chain.base != ")" && is_only(base, model::psap_type())) {
    const std::string listed = values_in_renderings(at.text, chain, renderings.value());
    return listed.empty() ? std::string() : "Values with " + site + ":" + listed;
  }
  const std::vector<const tmpl::RecordType*> types = record_types(base);
  // The start must be exactly one record type and nothing else; with a second possible kind, the
  // list could miss the value really used.
  if (chain.base != ")" && !base.unknown && types.size() == 1 && base.kinds.size() == 1) {
    // The first rendering is enough, since these lists are the same in both.
    const std::string listed =
        values_in_items(at.text, chain, *types.front(), renderings.value().front());
    // When no item was listed, the general sentence at the end is given instead.
    if (!listed.empty()) {
      return "Values with " + site + ", by the " + types.front()->name +
             " it is read from:" + listed;
    }
  }
  return "Its value depends on the value its chain starts from.";
}

std::optional<std::string> explained(const TemplateContext& at, const ChainAt& chain) {
  const std::string_view name = name_text(at.text, chain.at());
  // The receiver may be one of several record types; the first that has the name is described, and
  // in each a field comes before a method.
  for (const tmpl::RecordType* type : record_types(chain.at().receiver)) {
    const int field = type->field_index(name);
    if (field >= 0) {
      // A field without a described type is still shown, as "any value".
      const tmpl::FieldType* described = type->field_type(static_cast<std::size_t>(field));
      std::string text = "**." + std::string(name) + "**: " +
                         (described != nullptr ? tmpl::type_name(described->kind) : "any value") +
                         ", a field of " + type->name;
      if (described != nullptr && !described->description.empty()) {
        text += "\n\n" + described->description;
      }
      const std::string shown_values = values(at, chain);
      if (!shown_values.empty()) text += "\n\n" + shown_values;
      return text;
    }
    if (const tmpl::Method* method = type->method(name)) {
      std::string text = "**." + std::string(name) + "**: a method of " + type->name + "\n```\n" +
                         method_form(*method) + "\n```";
      if (!method->description.empty()) text += "\n" + method->description;
      return text;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<HoverText> field_hover(const TemplateContext& at) {
  base::Result<tmpl::Analysis> analysis =
      tmpl::analyse_template(at.name, at.text, model::psap_type());
  if (!analysis) return std::nullopt;
  const std::optional<ChainAt> chain = chain_at(analysis.value(), at.text, at.offset);
  if (!chain) return std::nullopt;
  std::optional<std::string> text = explained(at, *chain);
  if (!text) return std::nullopt;
  const tmpl::NameInfo& name = chain->at();
  // The range starts at the name's dot, since the analysis counts the dot as part of the name.
  return HoverText{ByteRange{name.offset, name.offset + name.length}, std::move(*text)};
}

}  // namespace lsp
