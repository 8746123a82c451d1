/*
 * Converts document URIs to paths and names, and absolute paths to URIs, as text alone and with no
 * shared state. Reading cuts off the query and fragment first, then measures the scheme, and
 * decodes escapes last, so that an escaped "%3F" or "%2F" cannot act as a separator. A URI that
 * file_path refuses still gets a path from document_path, which document_name builds on.
 */
#include "lsp/uri.h"

#include "tmpl/template.h"

namespace lsp {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `text` with its %XX escapes decoded; a "%" without two hex digits stays.
std::string decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: in "a%4" the bound fails and the "%" is copied as it
    // stands, while "%41" gives 4 * 16 + 1 = 65, "A".
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The URI without its query and fragment.
std::string_view without_query(std::string_view uri) {
  return uri.substr(0, uri.find_first_of("?#"));
}

// The length of the URI's scheme and its colon ("file:" gives 5), or 0.
std::size_t scheme_length(std::string_view uri) {
  for (std::size_t i = 0; i < uri.size(); ++i) {
    const char c = uri[i];
    if (c == ':') return i > 0 ? i + 1 : 0;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && (i == 0 || !other)) return 0;
  }
  return 0;
}

}  // namespace

std::optional<std::string> file_path(std::string_view uri) {
  uri = without_query(uri);
  const std::size_t scheme = scheme_length(uri);
  // Five is the length of "file:", so the loop below can read four characters without a bounds
  // check.
  if (scheme != 5) return std::nullopt;
  for (std::size_t i = 0; i < 4; ++i) {
    if ((uri[i] | 0x20) != "file"[i]) return std::nullopt;  // schemes ignore letter case
  }
  std::string_view rest = uri.substr(scheme);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  std::string path = decoded(rest);
  // Looked for after decoding, since "%00" becomes a NUL byte only there.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

std::string document_path(std::string_view uri) {
  if (std::optional<std::string> path = file_path(uri)) return *path;
  uri = without_query(uri);
  return decoded(uri.substr(scheme_length(uri)));
}

std::string document_name(std::string_view uri) {
  return tmpl::template_name(document_path(uri));
}

std::string file_uri(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path) {
    // Unsigned, so that a byte from 0x80 up shifts to an index from 8 to 15; a negative char would
    // index outside kHex. Byte 0xC3 becomes "%C3".
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[byte >> 4]);
      uri.push_back(kHex[byte & 0xF]);
    }
  }
  return uri;
}

}  // namespace lsp
