/*
 * Builds the JSON of results and of published diagnostics; sending them is left to the caller.
 * Byte ranges become line and character pairs through a PositionMap, which joins a text, its line
 * index and the encoding. The map must be made from the very text the ranges were computed on, and
 * it keeps only a view of that text, so the text must stay alive and unchanged while the map is in
 * use.
 */
#include "lsp/protocol.h"

namespace lsp {
namespace {

// The protocol's CompletionItemKind.
int item_kind(CompletionKind kind) {
  switch (kind) {
    case CompletionKind::Keyword:
      return 14;
    case CompletionKind::Constant:
      return 21;
    case CompletionKind::Function:
      return 3;
    case CompletionKind::Method:
      return 2;
    case CompletionKind::Field:
      return 5;
    case CompletionKind::Variable:
      return 6;
    case CompletionKind::Property:
      return 10;
    case CompletionKind::Reference:
      return 18;
  }
  // Reached by a kind without a case above; 1 is Text in the protocol.
  return 1;
}

constexpr int kSymbolFunction = 12;  // the protocol's SymbolKind of a definition

Json diagnostic_json(std::string_view uri, const PositionMap& at, const Diagnostic& d) {
  Json out{{"range", at.range(d.range)},
           {"severity", static_cast<int>(d.severity)},
           {"source", "psapgen"},
           {"message", d.message}};
  // Optional members are left out when there is nothing to say, not sent empty.
  if (!d.code.empty()) out["code"] = d.code;
  if (!d.notes.empty()) {
    Json related = Json::array();
    for (const DiagnosticNote& note : d.notes) {
      // Notes share the diagnostic's uri and map, so their ranges must be places in the same text.
      related.push_back({{"location", {{"uri", uri}, {"range", at.range(note.range)}}},
                         {"message", note.message}});
    }
    out["relatedInformation"] = std::move(related);
  }
  return out;
}

}  // namespace

Json PositionMap::position(std::size_t offset) const {
  // An offset past the text is clamped by position_at, so a range that runs over the end still
  // gives a place the client can show.
  const Position p = position_at(text_, lines_, offset, encoding_);
  return Json{{"line", p.line}, {"character", p.character}};
}

Json PositionMap::range(ByteRange range) const {
  return Json{{"start", position(range.begin)}, {"end", position(range.end)}};
}

std::size_t PositionMap::offset(Position position) const {
  return offset_at(text_, lines_, position, encoding_);
}

Json diagnostics_params(std::string_view uri, std::int64_t version, const PositionMap& at,
                        std::span<const Diagnostic> diagnostics) {
  Json list = Json::array();
  const std::size_t shown = std::min(diagnostics.size(), kMaxPublishedDiagnostics);
  for (std::size_t i = 0; i < shown; ++i) list.push_back(diagnostic_json(uri, at, diagnostics[i]));
  if (diagnostics.size() > shown) {
    Diagnostic more;
    // The closing entry needs a range like the others and takes that of the first finding left
    // out. With 1003 findings, 1000 are listed and entry 1001 says "3 more findings not shown".
    more.range = diagnostics[shown].range;
    more.severity = Severity::Information;
    more.message = std::to_string(diagnostics.size() - shown) + " more findings not shown";
    list.push_back(diagnostic_json(uri, at, more));
  }
  return Json{{"uri", uri}, {"version", version}, {"diagnostics", std::move(list)}};
}

Json completion_items(const PositionMap& at, std::span<const CompletionEntry> entries) {
  Json items = Json::array();
  for (const CompletionEntry& entry : entries) {
    // The edit names the range it replaces, so the result does not hang on what the client takes
    // for a word.
    Json item{{"label", entry.label},
              {"kind", item_kind(entry.kind)},
              {"textEdit", {{"range", at.range(entry.replace)}, {"newText", entry.new_text}}}};
    if (!entry.detail.empty()) item["detail"] = entry.detail;
    if (!entry.documentation.empty()) {
      item["documentation"] = {{"kind", "markdown"}, {"value", entry.documentation}};
    }
    items.push_back(std::move(item));
  }
  return items;
}

Json hover_result(const PositionMap& at, const HoverText& hover) {
  return Json{{"contents", {{"kind", "markdown"}, {"value", hover.markdown}}},
              {"range", at.range(hover.range)}};
}

Json locations(std::string_view uri, const PositionMap& at,
               std::span<const TargetLocation> targets) {
  Json list = Json::array();
  for (const TargetLocation& target : targets) {
    // An empty uri means the text behind `at`, whose bytes can be mapped. For another file there
    // is no text to map with, so the target's line is passed on as it is, with an empty range at
    // its first character.
    if (target.uri.empty()) {
      list.push_back({{"uri", uri}, {"range", at.range(target.range)}});
    } else {
      const Json start{{"line", target.line}, {"character", 0}};
      list.push_back({{"uri", target.uri}, {"range", {{"start", start}, {"end", start}}}});
    }
  }
  return list;
}

Json document_symbols(const PositionMap& at, std::span<const SymbolEntry> symbols) {
  Json list = Json::array();
  for (const SymbolEntry& symbol : symbols) {
    // The protocol wants selectionRange to lie within range; the entries must come in that way.
    list.push_back({{"name", symbol.name},
                    {"kind", kSymbolFunction},
                    {"range", at.range(symbol.range)},
                    {"selectionRange", at.range(symbol.selection)}});
  }
  return list;
}

}  // namespace lsp
