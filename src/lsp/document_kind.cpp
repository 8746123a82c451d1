/*
 * Decides whether an open document is a template, a site data file or neither. The settings'
 * patterns are compiled once, in from(), and kind_of then tests the path against them. The
 * template pattern comes first, so a YAML file that matches it is a template. The text is scanned
 * for keys only when no site pattern is set.
 */
#include "lsp/document_kind.h"

#include "lsp/uri.h"
#include "sitedata/site_keys.h"

namespace lsp {
namespace {

bool is_yaml(std::string_view path, std::string_view language_id) {
  return language_id == "yaml" || path.ends_with(".yaml") || path.ends_with(".yml");
}

// Whether `line` begins with `key`, bare or quoted, followed by a colon that
// ends the key (a blank or the line's end after it).
bool begins_with_key(std::string_view line, std::string_view key) {
  if (!line.empty() && (line.front() == '"' || line.front() == '\'')) {
    const char quote = line.front();
    line.remove_prefix(1);
    // A quoted key must be closed right after its last byte; the size is tested first, so that the
    // index stays within the line.
    if (!line.starts_with(key) || line.size() == key.size() || line[key.size()] != quote) {
      return false;
    }
    line.remove_prefix(key.size() + 1);
  } else {
    if (!line.starts_with(key)) return false;
    line.remove_prefix(key.size());
  }
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (!line.starts_with(':')) return false;
  line.remove_prefix(1);
  // Keys may hold colons themselves, so a colon alone does not end one: "sbc" is not found in
  // "sbc:network: x", where "n" follows the colon.
  return line.empty() || line.front() == ' ' || line.front() == '\t' || line.front() == '\r' ||
         line.front() == '\n';
}

}  // namespace

base::Result<DocumentClassifier> DocumentClassifier::from(const Settings& settings) {
  base::Result<Glob> templates = Glob::compile(settings.template_pattern);
  if (!templates) return templates.error();
  std::optional<Glob> sites;
  // An empty pattern leaves `sites` without a value, which is what sends kind_of to the document's
  // content.
  if (!settings.site_pattern.empty()) {
    base::Result<Glob> compiled = Glob::compile(settings.site_pattern);
    if (!compiled) return compiled.error();
    sites = std::move(compiled).value();
  }
  return DocumentClassifier(std::move(templates).value(), std::move(sites));
}

DocumentKind DocumentClassifier::kind_of(std::string_view uri, std::string_view language_id,
                                         std::string_view text) const {
  const std::string path = document_path(uri);
  if (templates_.matches(path)) return DocumentKind::Template;
  if (!is_yaml(path, language_id)) return DocumentKind::Other;
  const bool site = sites_ ? sites_->matches(path) : holds_site_key(text);
  return site ? DocumentKind::Site : DocumentKind::Other;
}

bool holds_site_key(std::string_view text) {
  std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a byte-order mark
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    for (const sitedata::SiteKey& key : sitedata::site_keys()) {
      // The line is compared from its first byte, so an indented key does not count as top-level.
      if (key.level == sitedata::KeyLevel::TopLevel && begins_with_key(line, key.key)) return true;
    }
    // For "\r\n" this stops between the two bytes and reads one extra empty line, which does no
    // harm.
    at = end + 1;
  }
  return false;
}

}  // namespace lsp
