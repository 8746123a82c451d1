#include "lsp/site_outline.h"

namespace lsp {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::size_t skip_blanks(std::string_view line, std::size_t at) {
  while (at < line.size() && is_blank(line[at])) ++at;
  return at;
}

// Past the dashes of list items that begin at `at` ("- ", "- - "),
// recording the last one.
std::size_t skip_dashes(std::string_view line, std::size_t at, OutlineLine& out) {
  while (at < line.size() && line[at] == '-' && (at + 1 == line.size() || is_blank(line[at + 1]))) {
    out.last_dash = at;
    at = skip_blanks(line, at + 1);
  }
  return at;
}

// Past an anchor or a tag at `at` and the blanks after it.
std::size_t skip_properties(std::string_view line, std::size_t at) {
  while (at < line.size() && (line[at] == '&' || line[at] == '!')) {
    while (at < line.size() && !is_blank(line[at])) ++at;
    at = skip_blanks(line, at);
  }
  return at;
}

// Whether what follows a key's colon leaves its value to the lines below.
bool opens_block(std::string_view rest) {
  std::size_t at = skip_properties(rest, skip_blanks(rest, 0));
  return at >= rest.size() || rest[at] == '#' || rest[at] == '\r';
}

// Reads a key at `at`: quoted, or plain up to the first colon followed by a
// blank or the line's end.
void read_key(std::string_view line, std::size_t at, OutlineLine& out) {
  std::size_t colon = std::string_view::npos;
  std::size_t text_begin = at;
  std::size_t text_end = at;
  if (line[at] == '"' || line[at] == '\'') {
    const std::size_t close = line.find(line[at], at + 1);
    if (close == std::string_view::npos) return;
    text_begin = at + 1;
    text_end = close;
    const std::size_t after = skip_blanks(line, close + 1);
    if (after < line.size() && line[after] == ':') colon = after;
  } else {
    for (std::size_t i = at; i < line.size(); ++i) {
      if (line[i] == '#' && i > at && is_blank(line[i - 1])) break;
      if (line[i] == ':' &&
          (i + 1 == line.size() || is_blank(line[i + 1]) || line[i + 1] == '\r')) {
        colon = i;
        break;
      }
    }
    if (colon == std::string_view::npos) return;
    text_end = colon;
    while (text_end > at && is_blank(line[text_end - 1])) --text_end;
  }
  if (colon == std::string_view::npos) return;
  out.key = at;
  out.key_end = line[at] == '"' || line[at] == '\'' ? text_end + 1 : text_end;
  out.key_text = line.substr(text_begin, text_end - text_begin);
  out.opens_block = opens_block(line.substr(colon + 1));
}

bool document_marker(std::string_view line) {
  return line.starts_with("---") || line.starts_with("...") || line.starts_with('%');
}

// Whether `line` holds a key at the top level that opens the block `key`.
bool top_level_block(const OutlineLine& line, std::string_view key) {
  return line.key == 0 && line.last_dash == kNoColumn && line.opens_block && line.key_text == key;
}

std::string_view line_text(std::string_view text, const LineIndex& lines, std::size_t line) {
  return text.substr(lines.start(line), lines.end(line) - lines.start(line));
}

// The keys of the mapping whose keys stand at `column`, on the lines after
// `line`, up to the mapping's end.
void keys_below(std::string_view text, const LineIndex& lines, std::size_t line, std::size_t column,
                std::vector<std::string>& out) {
  for (std::size_t l = line + 1; l < lines.line_count(); ++l) {
    const std::string_view raw = line_text(text, lines, l);
    if (document_marker(raw)) return;
    const OutlineLine o = read_outline_line(raw);
    if (!o.content || o.first > column) continue;
    if (o.key != column || o.last_dash != kNoColumn) return;
    out.emplace_back(o.key_text);
  }
}

}  // namespace

OutlineLine read_outline_line(std::string_view line) {
  OutlineLine out;
  std::size_t at = skip_blanks(line, 0);
  if (at >= line.size() || line[at] == '#' || line[at] == '\r') return out;
  out.content = true;
  out.first = at;
  at = skip_properties(line, skip_dashes(line, at, out));
  if (at < line.size() && line[at] != '#') read_key(line, at, out);
  return out;
}

std::optional<OutlineLine> read_key_being_typed(std::string_view before_place) {
  OutlineLine out;
  std::size_t at = skip_blanks(before_place, 0);
  out.first = at;
  at = skip_dashes(before_place, at, out);
  const std::string_view typed = before_place.substr(at);
  if (typed.find('#') != std::string_view::npos || typed.find(": ") != std::string_view::npos ||
      typed.find(":\t") != std::string_view::npos || typed.find_first_of("{}[]&!*|>") == 0) {
    return std::nullopt;
  }
  out.content = true;
  out.key = at;
  out.key_end = before_place.size();
  out.key_text = typed;
  return out;
}

std::optional<KeyPlace> key_place(std::string_view text, const LineIndex& lines, std::size_t line,
                                  const OutlineLine& here) {
  KeyPlace place;
  const std::size_t column = here.key;
  bool in_item = here.last_dash != kNoColumn;
  // Without a dash: where the mapping's keys stand; in an item: where the
  // dashes of its list stand.
  std::size_t target = in_item ? here.last_dash : column;
  keys_below(text, lines, line, column, place.others);
  for (std::size_t l = line; l-- > 0;) {
    const std::string_view raw = line_text(text, lines, l);
    if (document_marker(raw)) break;
    const OutlineLine o = read_outline_line(raw);
    if (!o.content || o.first > target) continue;
    if (!in_item) {
      if (o.key == target) {
        place.others.emplace_back(o.key_text);
        if (o.last_dash != kNoColumn) {
          in_item = true;
          target = o.last_dash;
        }
        continue;
      }
      if (o.first == target) continue;  // the rest of a value written over several lines
      if (o.key == kNoColumn && o.last_dash != kNoColumn && o.last_dash < target) {
        in_item = true;  // "- &anchor" with the item's keys on the lines below
        target = o.last_dash;
        continue;
      }
      if (o.key != kNoColumn && o.key < target && top_level_block(o, "sbc:labels")) {
        place.level = sitedata::KeyLevel::Labels;
        return place;
      }
      return std::nullopt;
    }
    if (o.first == target && raw[o.first] == '-') continue;  // another item of the list
    if (o.key != kNoColumn && o.key <= target &&
        (top_level_block(o, "sbc:network") || top_level_block(o, "srx:network"))) {
      place.level = sitedata::KeyLevel::AddressPair;
      return place;
    }
    return std::nullopt;
  }
  if (in_item || column != 0) return std::nullopt;
  return place;
}

}  // namespace lsp
