// Places in a document's text: byte offsets inside the server, line and
// character positions on the wire. Lines end at "\n", "\r\n" and "\r"; the
// characters of a line are counted in UTF-16 code units unless UTF-8 (bytes)
// was agreed on at initialize. A byte that is not part of well-formed UTF-8
// counts as one character (as U+FFFD would).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lsp {

enum class Encoding : unsigned char { Utf16, Utf8 };

struct Position {
  std::uint32_t line = 0;
  std::uint32_t character = 0;
  bool operator==(const Position&) const = default;
};

// A range of bytes of a text, [begin, end).
struct ByteRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const ByteRange&) const = default;
};

// Where the lines of a text begin and end.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);
  // At least 1: an empty text, or a text after its last line break, has an
  // empty last line.
  std::size_t line_count() const { return starts_.size(); }
  std::size_t start(std::size_t line) const { return starts_[line]; }
  // The offset of the line's break (or of the text's end).
  std::size_t end(std::size_t line) const { return ends_[line]; }
  // The line that holds `offset`; a line break belongs to the line it ends.
  std::size_t line_of(std::size_t offset) const;

 private:
  std::vector<std::size_t> starts_;
  std::vector<std::size_t> ends_;
};

// The position of `offset` (clamped to the text). An offset inside a
// character, or inside a line break, is taken at its start.
Position position_at(std::string_view text, const LineIndex& lines, std::size_t offset,
                     Encoding encoding);

// The offset of `position`. A line past the last is the end of the text; a
// character past the end of its line is the line's end; a character that
// falls inside a UTF-16 surrogate pair is the start of that pair's character.
std::size_t offset_at(std::string_view text, const LineIndex& lines, Position position,
                      Encoding encoding);

// The bytes of the character that begins at `at`, and the UTF-16 code units
// it counts as: 1 to 4 bytes and 1 or 2 units, 1 and 1 for a byte that is
// not well-formed UTF-8.
struct Utf8Character {
  std::size_t bytes = 1;
  std::size_t utf16_units = 1;
};
Utf8Character character_at(std::string_view text, std::size_t at);

}  // namespace lsp
