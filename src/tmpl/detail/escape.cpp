/*
 * Copies a text into a TextBuilder while replacing what the target syntax cannot hold. The HTML
 * and JavaScript escapers remember how far they have copied and append untouched stretches in one
 * piece; the quoting functions do the same for runs of plain ASCII and pass the rest rune by rune
 * to a shared helper. Input is read as bytes that may be invalid UTF-8: decode_rune() then reports
 * a size of 1, and each caller decides what becomes of that byte.
 */
#include "tmpl/detail/escape.h"

#include "tmpl/detail/hex_digits.h"
#include "tmpl/detail/runes.h"

namespace tmpl::detail {
namespace {

// Writes the highest digit first: 0x1F with four digits goes through the shifts 12, 8, 4 and 0 and
// gives 001f. Bits above the asked digits are dropped, so the caller has to pick enough of them.
void append_hex_digits(TextBuilder& out, char32_t value, int digits, bool upper) {
  const std::string_view hex = hex_digits(upper);
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out.push_back(hex[(value >> shift) & 0xF]);
  }
}

// One rune inside a quoted literal delimited by `quote`.
void append_escaped_rune(TextBuilder& out, char32_t r, char quote, bool ascii_only) {
  // Tested before printability, because both characters print and would otherwise go out bare,
  // ending the literal early or starting an escape.
  if (r == static_cast<char32_t>(quote) || r == '\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(r));
    return;
  }
  if (is_printable(r) && (!ascii_only || r < 0x80)) {
    append_rune(out, r);
    return;
  }
  switch (r) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (r < ' ' || r == 0x7F) {
    out += "\\x";
    append_hex_digits(out, r, 2, false);
  } else if (r > kMaxRune || (r >= 0xD800 && r <= 0xDFFF)) {
    out += "\\ufffd";
  } else if (r < 0x10000) {
    out += "\\u";
    append_hex_digits(out, r, 4, false);
  } else {
    out += "\\U";
    append_hex_digits(out, r, 8, false);
  }
}

// Printable ASCII other than the double quote and the backslash: written
// as it is between double quotes.
bool is_plain_in_quotes(char c) {
  return c >= ' ' && c < 0x7F && c != '"' && c != '\\';
}

bool is_url_unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

}  // namespace

void append_html_escaped(TextBuilder& out, std::string_view s) {
  // Everything before `copied` is already in `out`. For a<b the loop appends "a" and then "&lt;"
  // at i = 1 and sets `copied` to 2; the last append adds "b".
  std::size_t copied = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::string_view replacement;
    switch (s[i]) {
      case '&':
        replacement = "&amp;";
        break;
      case '\'':
        replacement = "&#39;";
        break;
      case '<':
        replacement = "&lt;";
        break;
      case '>':
        replacement = "&gt;";
        break;
      case '"':
        replacement = "&#34;";
        break;
      case '\0':
        replacement = "\xEF\xBF\xBD";
        break;
      default:
        continue;
    }
    out.append(s.substr(copied, i - copied));
    out.append(replacement);
    copied = i + 1;
  }
  out.append(s.substr(copied));
}

void append_js_escaped(TextBuilder& out, std::string_view s) {
  std::size_t copied = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t size = 1;
    std::string_view replacement;
    char32_t unicode_escape = 0;
    bool escape_as_unicode = false;
    if (c >= 0x80) {
      const DecodedRune d = decode_rune(s.substr(i));
      size = static_cast<std::size_t>(d.size);
      // A size of 1 marks a byte that is not valid UTF-8; it stays in the pending stretch and is
      // copied as it is.
      if (d.size > 1 && !is_printable(d.rune)) {
        escape_as_unicode = true;
        unicode_escape = d.rune;
      }
    } else {
      switch (c) {
        case '\\':
          replacement = "\\\\";
          break;
        case '\'':
          replacement = "\\'";
          break;
        case '"':
          replacement = "\\\"";
          break;
        case '`':
          replacement = "\\`";
          break;
        case '<':
        case '>':
        case '&':
        case '=':
          escape_as_unicode = true;
          unicode_escape = c;
          break;
        default:
          if (c < ' ') {
            escape_as_unicode = true;
            unicode_escape = c;
          }
          break;
      }
    }
    if (!replacement.empty() || escape_as_unicode) {
      out.append(s.substr(copied, i - copied));
      if (escape_as_unicode) {
        out += "\\u";
        const int digits = unicode_escape > 0xFFFFF ? 6 : unicode_escape > 0xFFFF ? 5 : 4;
        append_hex_digits(out, unicode_escape, digits, true);
      } else {
        out.append(replacement);
      }
      copied = i + size;
    }
    i += size;
  }
  out.append(s.substr(copied));
}

void append_urlquery_escaped(TextBuilder& out, std::string_view s) {
  for (const char ch : s) {
    // Unsigned, so that a byte past 0x7F yields indexes from 0 to 15 below: 0xE9 becomes %E9.
    const auto c = static_cast<unsigned char>(ch);
    if (is_url_unreserved(c)) {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(hex_digits(true)[c >> 4]);
      out.push_back(hex_digits(true)[c & 0xF]);
    }
  }
}

void append_quoted(TextBuilder& out, std::string_view s, bool ascii_only) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t plain_end = i;
    while (plain_end < s.size() && is_plain_in_quotes(s[plain_end])) ++plain_end;
    if (plain_end > i) {
      out.append(s.substr(i, plain_end - i));
      i = plain_end;
      continue;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      append_escaped_rune(out, c, '"', ascii_only);
      ++i;
      continue;
    }
    const DecodedRune d = decode_rune(s.substr(i));
    // The byte itself is shown, 0xFF as \xff. A U+FFFD that really stands in the text has a size
    // of 3 and takes the rune branch instead.
    if (d.size == 1) {
      out += "\\x";
      append_hex_digits(out, c, 2, false);
    } else {
      append_escaped_rune(out, d.rune, '"', ascii_only);
    }
    i += static_cast<std::size_t>(d.size);
  }
  out.push_back('"');
}

void append_quoted(std::string& out, std::string_view s, bool ascii_only) {
  TextBuilder quoted;
  append_quoted(quoted, s, ascii_only);
  out.append(quoted.view());
}

void append_quoted_rune(TextBuilder& out, char32_t r, bool ascii_only) {
  if (r > kMaxRune || (r >= 0xD800 && r <= 0xDFFF)) r = kRuneError;
  out.push_back('\'');
  append_escaped_rune(out, r, '\'', ascii_only);
  out.push_back('\'');
}

bool can_backquote(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const DecodedRune d = decode_rune(s.substr(i));
    i += static_cast<std::size_t>(d.size);
    if (d.size > 1) {
      if (d.rune == 0xFEFF) return false;
      continue;
    }
    // Sizes above 1 have gone on already, so this is an invalid byte and not a U+FFFD written out
    // in the text, which passes.
    if (d.rune == kRuneError) return false;
    if ((d.rune < ' ' && d.rune != '\t') || d.rune == '`' || d.rune == 0x7F) return false;
  }
  return true;
}

}  // namespace tmpl::detail
