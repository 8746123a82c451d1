// The documents the client has open, with the text it last sent for each:
// opened whole, changed whole or by ranges, closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lsp/document_kind.h"
#include "lsp/position.h"

namespace lsp {

// Bounds of what the server holds. Past one, the document is not taken (or,
// for a change, closed on the server's side) and the user is told.
inline constexpr std::size_t kMaxOpenDocuments = 100;
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{4} << 20;   // one document
inline constexpr std::size_t kMaxOpenTextBytes = std::size_t{32} << 20;  // all of them
// The bytes that the edits of one change notification may go through (each
// edit reads and moves about the whole text).
inline constexpr std::size_t kMaxEditWorkBytes = std::size_t{256} << 20;

struct Document {
  std::string uri;
  std::string language_id;
  std::int64_t version = 0;
  std::string text;
  DocumentKind kind = DocumentKind::Other;
  bool diagnosed = false;  // its diagnostics were published and not cleared since
};

// One edit of a change notification: the text that replaces a range, or the
// whole text when there is no range.
struct TextChange {
  struct Range {
    Position start;
    Position end;
  };
  std::optional<Range> range;
  std::string text;
};

class DocumentStore {
 public:
  // Errors: too many documents open, or too much text. A document opened
  // again is replaced.
  base::Result<Document*> open(const std::string& uri, std::string language_id,
                               std::int64_t version, std::string text);
  // Applies the edits in order, positions counted in `encoding`. Errors: a
  // bound passed; the document is then closed, since its text is no longer
  // the client's.
  base::Status change(std::string_view uri, std::int64_t version, std::vector<TextChange> changes,
                      Encoding encoding);
  void close(std::string_view uri);

  Document* find(std::string_view uri);
  // Every open document, in the order of their URIs.
  std::vector<Document*> documents();

 private:
  std::map<std::string, Document, std::less<>> documents_;
  std::size_t text_bytes_ = 0;  // of all documents
};

}  // namespace lsp
