// Which open documents the server checks, and as what: templates by their
// name, site data files by their language and content (or name).
#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "lsp/glob.h"
#include "lsp/settings.h"

namespace lsp {

enum class DocumentKind : unsigned char { Template, Site, Other };

class DocumentClassifier {
 public:
  // Errors: a pattern of the settings does not compile.
  static base::Result<DocumentClassifier> from(const Settings& settings);

  // A document whose path matches the template pattern is a template,
  // whatever its language. Otherwise a YAML document (language "yaml", or a
  // name ending in .yaml or .yml) is a site data file when it matches the
  // site pattern, or, without one, when its top level holds a key that
  // psapgen reads.
  DocumentKind kind_of(std::string_view uri, std::string_view language_id,
                       std::string_view text) const;

 private:
  DocumentClassifier(Glob templates, std::optional<Glob> sites)
      : templates_(std::move(templates)), sites_(std::move(sites)) {}
  Glob templates_;
  std::optional<Glob> sites_;
};

// Whether a line of `text` begins with a top-level key that psapgen reads
// ("psap:asn:", "'sbc:network':"), read line by line without parsing, so
// that a file being typed counts before it is valid YAML.
bool holds_site_key(std::string_view text);

}  // namespace lsp
