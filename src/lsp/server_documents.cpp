// The server's handling of documents: opened, changed, saved, closed, and
// the settings that decide what they are; diagnostics published for each.
#include <vector>

#include "lsp/params.h"
#include "lsp/protocol.h"
#include "lsp/server.h"
#include "lsp/site_diagnostics.h"
#include "lsp/template_diagnostics.h"
#include "lsp/uri.h"

namespace lsp {
namespace {

constexpr int kError = 1;
constexpr int kWarning = 2;

// The edits of a didChange, or nothing when one of them is malformed.
std::optional<std::vector<TextChange>> text_changes(const Json& params) {
  const Json* list = member(params, "contentChanges");
  if (list == nullptr || !list->is_array()) return std::nullopt;
  std::vector<TextChange> changes;
  changes.reserve(list->size());
  for (const Json& item : *list) {
    std::optional<std::string> text = string_member(item, "text");
    // Edits apply in order, each to the text left by the one before, so leaving out a bad one
    // would misplace those after it.
    if (!text) return std::nullopt;
    TextChange change{std::nullopt, std::move(*text)};
    // Without a range, the text replaces the whole document. A range that is there but malformed,
    // null included, voids the list and is not read as a whole replacement.
    if (const Json* range = member(item, "range")) {
      const Json* start = member(*range, "start");
      const Json* end = member(*range, "end");
      const std::optional<Position> from = start ? position_of(*start) : std::nullopt;
      const std::optional<Position> to = end ? position_of(*end) : std::nullopt;
      if (!from || !to) return std::nullopt;
      change.range = TextChange::Range{*from, *to};
    }
    changes.push_back(std::move(change));
  }
  return changes;
}

}  // namespace

void Server::did_open(const Json& params) {
  const Json* document = member(params, "textDocument");
  std::optional<std::string> uri = document ? string_member(*document, "uri") : std::nullopt;
  std::optional<std::string> language =
      document ? string_member(*document, "languageId") : std::nullopt;
  const std::optional<std::int64_t> version =
      document ? integer_member(*document, "version") : std::nullopt;
  std::optional<std::string> text = document ? string_member(*document, "text") : std::nullopt;
  // The tests are for presence, so version 0 and an empty text are accepted.
  if (!uri || !language || !version || !text) {
    log(kWarning, "psapgen-ls: textDocument/didOpen without uri, languageId, version and text");
    return;
  }
  // Language and text are moved away here; from now on they are read from the stored document.
  base::Result<Document*> opened =
      documents_.open(*uri, std::move(*language), *version, std::move(*text));
  if (!opened) {
    tell(kError, "psapgen-ls: not checked: " + opened.error().text);
    return;
  }
  refresh(*opened.value());
}

void Server::did_change(const Json& params) {
  const std::optional<std::string> uri = document_uri(params);
  if (!uri) return;
  Document* doc = documents_.find(*uri);
  // Once a malformed change has closed a document, its later changes end here until it is opened
  // again.
  if (doc == nullptr) return;
  const Json* document = member(params, "textDocument");
  // Since document_uri found a uri, textDocument is there and the pointer is not null. A missing
  // version keeps the last known one.
  const std::int64_t version = integer_member(*document, "version").value_or(doc->version);
  std::optional<std::vector<TextChange>> changes = text_changes(params);
  // Holds the error for malformed edits from the start; well-formed ones replace it with the
  // outcome of the change.
  base::Status changed = base::Error{*uri + ": a change without its text or a valid range"};
  if (changes) {
    changed = documents_.change(*uri, version, std::move(*changes), encoding_);
  } else {
    documents_.close(*uri);  // its text is no longer the client's
  }
  if (!changed) {
    tell(kError, "psapgen-ls: no longer checked: " + changed.error().text);
    // The findings shown belong to a text that is no longer followed, so they are taken off the
    // client's screen.
    clear(*uri);
    return;
  }
  // Looked up anew, so nothing rests on `doc` still being good after the store was changed.
  refresh(*documents_.find(*uri));
}

void Server::did_save(const Json& /*params*/) {
  // The text is the one of the last change, already checked.
}

void Server::did_close(const Json& params) {
  const std::optional<std::string> uri = document_uri(params);
  if (!uri) return;
  const Document* doc = documents_.find(*uri);
  if (doc == nullptr) return;
  // Read before the close, after which `doc` must not be used.
  const bool diagnosed = doc->diagnosed;
  documents_.close(*uri);
  if (diagnosed) clear(*uri);
}

void Server::did_change_configuration(const Json& params) {
  const Json* settings = member(params, "settings");
  if (settings == nullptr) return;
  take_settings(*settings);
  // New settings can change what a document is, so the open ones are classified and checked again.
  for (Document* doc : documents_.documents()) refresh(*doc);
}

void Server::take_settings(const Json& settings) {
  // Changes are made on a copy and stored at the end. If no classifier can be built, both patterns
  // go back, even when one was good, so that settings_ and classifier_ keep matching; the other
  // new settings still take effect.
  Settings next = settings_;
  for (const std::string& problem : apply_settings(settings, next)) {
    tell(kWarning, "psapgen-ls: " + problem);
  }
  base::Result<DocumentClassifier> classifier = DocumentClassifier::from(next);
  if (!classifier) {
    tell(kWarning, "psapgen-ls: " + classifier.error().text + "; the patterns stay as they were");
    next.template_pattern = settings_.template_pattern;
    next.site_pattern = settings_.site_pattern;
  } else {
    classifier_ = std::move(classifier).value();
  }
  settings_ = std::move(next);
}

void Server::refresh(Document& doc) {
  // The kind can depend on the text, so it is worked out again after a change, and before publish,
  // which chooses its check by it.
  doc.kind = classifier_.kind_of(doc.uri, doc.language_id, doc.text);
  publish(doc);
}

void Server::publish(Document& doc) {
  base::Result<std::vector<Diagnostic>> found = std::vector<Diagnostic>{};
  switch (doc.kind) {
    case DocumentKind::Template:
      found = template_diagnostics(document_name(doc.uri), doc.text);
      break;
    case DocumentKind::Site:
      found = site_diagnostics(doc.text);
      break;
    case DocumentKind::Other:
      // A document that was a template or site file before has its findings withdrawn once;
      // resetting the flag keeps later changes from sending empty lists.
      if (doc.diagnosed) clear(doc.uri);
      doc.diagnosed = false;
      return;
  }
  if (!found) {
    // When the check itself fails, nothing is published: the client keeps the findings it has, and
    // the flag stays as it was.
    log(kError, "psapgen-ls: " + doc.uri + ": " + found.error().text);
    return;
  }
  const PositionMap at(doc.text, encoding_);
  // Sent even when nothing was found, because the new list replaces the old one and an empty list
  // removes findings that were put right.
  out_.send(notification("textDocument/publishDiagnostics",
                         diagnostics_params(doc.uri, doc.version, at, found.value())));
  // Set for an empty list too, so did_close then sends one more empty list.
  doc.diagnosed = true;
}

void Server::clear(std::string_view uri) {
  // The protocol makes version optional, and it is left out because the document may already be
  // closed.
  out_.send(notification("textDocument/publishDiagnostics",
                         {{"uri", uri}, {"diagnostics", Json::array()}}));
}

}  // namespace lsp
