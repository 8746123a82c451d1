/*
 * Packs the texts of a document into one buffer, each behind its length, and reads them back by
 * the offset held in the node. store_text does not check for room itself, so text_fits has to be
 * asked first.
 */
#include "sitedata/document.h"

#include <limits>

namespace sitedata {
namespace {

// Typical YAML spends this many bytes or more per node.
constexpr std::size_t kBytesPerNodeEstimate = 8;
// A 32-bit length at 7 bits a byte takes at most five bytes.
constexpr std::size_t kLengthBytesMax = 5;

}  // namespace

std::string_view Document::text(NodeIndex index) const {
  std::size_t at = nodes_[index].text;
  std::size_t size = 0;
  // A length of 300 is stored as 0xAC 0x02: 44 comes first, then 2 << 7 adds 256.
  for (int shift = 0;; shift += 7) {
    auto byte = static_cast<unsigned char>(texts_[at++]);
    size |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  // The view points into texts_, so a later store_text that grows the buffer invalidates it.
  return std::string_view(texts_).substr(at, size);
}

void Document::reserve_for(std::size_t bytes) {
  file_bytes_ = bytes;
  nodes_.reserve(bytes / kBytesPerNodeEstimate + 16);
  texts_.reserve(bytes + bytes / 4 + 16);
}

std::uint32_t Document::store_text(std::string_view text) {
  auto offset = static_cast<std::uint32_t>(texts_.size());
  std::size_t size = text.size();
  do {
    auto byte = static_cast<unsigned char>(size & 0x7F);
    size >>= 7;
    texts_.push_back(static_cast<char>(size != 0 ? byte | 0x80 : byte));
  } while (size != 0);
  texts_.append(text);
  return offset;
}

bool Document::text_fits(std::size_t size) const {
  constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max();
  return texts_.size() <= kLimit && size <= kLimit - texts_.size() - kLengthBytesMax;
}

}  // namespace sitedata
