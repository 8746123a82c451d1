// The server's answers about a place in a document: completion, hover,
// definition, and the symbols of a document.
#include "lsp/action_context.h"
#include "lsp/params.h"
#include "lsp/protocol.h"
#include "lsp/server.h"
#include "lsp/site_for_values.h"
#include "lsp/site_keys_help.h"
#include "lsp/template_words.h"
#include "lsp/uri.h"

namespace lsp {
namespace {

// The document and place that a request asks about.
struct Place {
  std::string uri;
  Position position;
};

// Empty unless the params hold both a URI and a position that position_of can read, so a handler
// holding a Place has no further check to make on them.
std::optional<Place> place_of(const Json& params) {
  std::optional<std::string> uri = document_uri(params);
  const Json* position = member(params, "position");
  const std::optional<Position> at = position ? position_of(*position) : std::nullopt;
  if (!uri || !at) return std::nullopt;
  return Place{std::move(*uri), *at};
}

RpcError needs_place(std::string_view method) {
  return RpcError{ErrorCode::InvalidParams,
                  std::string(method) + " needs textDocument.uri and a position"};
}

}  // namespace

// `with_site` adds the site data file's path and, when that file is open, its text. Completion and
// document symbols pass false and so skip the lookup, which may have to stat a file; hover and
// definition pass true.
TemplateContext Server::template_context(const Document& doc, std::size_t offset, bool with_site) {
  TemplateContext context{document_name(doc.uri), doc.text, offset, std::nullopt, std::nullopt};
  if (!with_site) return context;
  context.site_path = site_for_values(doc.uri, settings_.site, workspace_root_);
  if (!context.site_path) return context;
  // An open site document brings its text along, so the context carries edits not yet saved. Since
  // site_path is set by now, a document whose URI gives no file path never compares equal to it.
  // When the file is not open, site_text stays empty and only the path goes along.
  for (const Document* open : documents_.documents()) {
    if (file_path(open->uri) == context.site_path) context.site_text = open->text;
  }
  return context;
}

// Params without a usable place are an error; a document that is not found, or is of kind Other,
// just gets an empty list.
Server::Answer Server::completion(const Json& params) {
  const std::optional<Place> place = place_of(params);
  if (!place) return needs_place("textDocument/completion");
  const Document* doc = documents_.find(place->uri);
  if (doc == nullptr || doc->kind == DocumentKind::Other) return Json::array();
  const PositionMap at(doc->text, encoding_);
  const std::size_t offset = at.offset(place->position);
  std::vector<CompletionEntry> entries;
  if (doc->kind == DocumentKind::Site) {
    entries = site_completions(doc->text, offset);
  } else {
    entries = word_completions(doc->text, read_action_context(doc->text, offset));
    // Template entries follow the word entries; equal ones are not merged here.
    for (CompletionEntry& entry : templates_.complete(template_context(*doc, offset, false))) {
      entries.push_back(std::move(entry));
    }
  }
  return completion_items(at, entries);
}

Server::Answer Server::hover(const Json& params) {
  const std::optional<Place> place = place_of(params);
  if (!place) return needs_place("textDocument/hover");
  const Document* doc = documents_.find(place->uri);
  if (doc == nullptr || doc->kind == DocumentKind::Other) return Json(nullptr);
  const PositionMap at(doc->text, encoding_);
  const std::size_t offset = at.offset(place->position);
  std::optional<HoverText> found;
  if (doc->kind == DocumentKind::Site) {
    found = site_hover(doc->text, offset);
  } else {
    found = word_hover(doc->text, read_action_context(doc->text, offset));
    // Word hover goes first; the template's hover, with its site file lookup, runs only when no
    // word matched.
    if (!found) found = templates_.hover(template_context(*doc, offset, true));
  }
  return found ? hover_result(at, *found) : Json(nullptr);
}

Server::Answer Server::definition(const Json& params) {
  const std::optional<Place> place = place_of(params);
  if (!place) return needs_place("textDocument/definition");
  const Document* doc = documents_.find(place->uri);
  // Only templates have definitions to go to; a site data file gets null, like an unknown
  // document.
  if (doc == nullptr || doc->kind != DocumentKind::Template) return Json(nullptr);
  const PositionMap at(doc->text, encoding_);
  const std::vector<TargetLocation> targets =
      templates_.definition(template_context(*doc, at.offset(place->position), true));
  if (targets.empty()) return Json(nullptr);
  return locations(doc->uri, at, targets);
}

Server::Answer Server::document_symbol(const Json& params) {
  const std::optional<std::string> uri = document_uri(params);
  if (!uri) {
    return RpcError{ErrorCode::InvalidParams, "textDocument/documentSymbol needs textDocument.uri"};
  }
  const Document* doc = documents_.find(*uri);
  if (doc == nullptr || doc->kind != DocumentKind::Template) return Json::array();
  const PositionMap at(doc->text, encoding_);
  // No place is asked about here, so the offset is a plain 0.
  return document_symbols(at, templates_.document_symbols(template_context(*doc, 0, false)));
}

}  // namespace lsp
