/*
 * Keeps the open documents by URI and holds their text within the bounds of the header. open,
 * change and close all keep text_bytes_ equal to the sum of the stored texts' sizes, and the
 * bounds are tested against it. Edits are applied in place, one after another, so a failure midway
 * leaves a text that matches no version of the client's, and change then drops the document.
 */
#include "lsp/document_store.h"

#include <algorithm>
#include <new>
#include <utility>

namespace lsp {
namespace {

std::string size_text(std::size_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

base::Error too_large(std::string_view uri) {
  return base::Error{std::string(uri) + ": text larger than " + size_text(kMaxDocumentBytes)};
}

base::Error too_much_text(std::string_view uri) {
  return base::Error{std::string(uri) + ": the open documents would hold more than " +
                     size_text(kMaxOpenTextBytes) + " of text"};
}

// Applies one edit to `text`, which may grow to `room` bytes.
base::Status apply_edit(std::string_view uri, std::string& text, TextChange& change,
                        Encoding encoding, std::size_t room) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  if (change.range) {
    // The index is built anew for each edit, since positions refer to the text as the edits before
    // it left it.
    const LineIndex lines(text);
    begin = offset_at(text, lines, change.range->start, encoding);
    end = offset_at(text, lines, change.range->end, encoding);
    if (end < begin) std::swap(begin, end);
  }
  // The new size is worked out before the text is touched: 10 bytes with 2 to 5 replaced by 4
  // bytes give 10 - 3 + 4 = 11.
  const std::size_t size = text.size() - (end - begin) + change.text.size();
  if (size > kMaxDocumentBytes) return too_large(uri);
  if (size > room) return too_much_text(uri);
  if (change.range) {
    text.replace(begin, end - begin, change.text);
  } else {
    text = std::move(change.text);
  }
  return {};
}

base::Status apply_edits(std::string_view uri, std::string& text, std::vector<TextChange>& changes,
                         Encoding encoding, std::size_t room) {
  std::size_t work = 0;
  try {
    for (TextChange& change : changes) {
      // Bounds the time of a change made of many small edits, which the size limits would let
      // through: on a text of 4 MiB, 64 deletions of nothing reach 256 MiB and the 65th is
      // refused.
      work += text.size() + change.text.size();
      if (work > kMaxEditWorkBytes) {
        return base::Error{std::string(uri) + ": edits of one change went through more than " +
                           size_text(kMaxEditWorkBytes) + " of text"};
      }
      if (base::Status s = apply_edit(uri, text, change, encoding, room); !s) return s;
    }
  } catch (const std::bad_alloc&) {
    return base::Error{std::string(uri) + ": out of memory while applying an edit"};
  }
  return {};
}

}  // namespace

base::Result<Document*> DocumentStore::open(const std::string& uri, std::string language_id,
                                            std::int64_t version, std::string text) {
  // The old text must leave the count before the limits are tested, or reopening a large document
  // could fail against itself. When a test below fails, the URI stays closed.
  close(uri);
  if (documents_.size() >= kMaxOpenDocuments) {
    return base::Error{uri + ": more than " + std::to_string(kMaxOpenDocuments) +
                       " documents open"};
  }
  if (text.size() > kMaxDocumentBytes) return too_large(uri);
  if (text_bytes_ + text.size() > kMaxOpenTextBytes) return too_much_text(uri);
  // Counted before the text is moved into the document, after which its size could no longer be
  // relied on.
  text_bytes_ += text.size();
  Document& doc = documents_[uri];
  doc = Document{uri, std::move(language_id), version, std::move(text), DocumentKind::Other, false};
  // Map nodes do not move, so the pointer holds while other documents come and go, until this one
  // is erased.
  return &doc;
}

base::Status DocumentStore::change(std::string_view uri, std::int64_t version,
                                   std::vector<TextChange> changes, Encoding encoding) {
  const auto found = documents_.find(uri);
  if (found == documents_.end()) return base::Error{std::string(uri) + ": not open"};
  Document& doc = found->second;
  // What the other documents hold; the rest of the total is the room this one may grow into.
  const std::size_t others = text_bytes_ - doc.text.size();
  base::Status applied = apply_edits(uri, doc.text, changes, encoding, kMaxOpenTextBytes - others);
  if (!applied) {
    // The text may be half edited, so its present size is not the one that was counted; the sum of
    // the others is right either way.
    text_bytes_ = others;
    documents_.erase(found);
    return applied;
  }
  text_bytes_ = others + doc.text.size();
  doc.version = version;
  return {};
}

void DocumentStore::close(std::string_view uri) {
  const auto found = documents_.find(uri);
  if (found == documents_.end()) return;
  text_bytes_ -= found->second.text.size();
  documents_.erase(found);
}

Document* DocumentStore::find(std::string_view uri) {
  const auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

std::vector<Document*> DocumentStore::documents() {
  std::vector<Document*> all;
  all.reserve(documents_.size());
  for (auto& [uri, doc] : documents_) all.push_back(&doc);
  return all;
}

}  // namespace lsp
