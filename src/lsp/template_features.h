// The features of a template that need to know the kinds its values have:
// fields and variables at the place, what a field holds for a site, where a
// sub-template is defined, the definitions of a file. The server asks an
// implementation of this interface for them, beside what it answers itself
// (the language's own words); TemplateAnalysis (template_analysis.h) is the
// implementation from psapgen's static checks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/features.h"

namespace lsp {

// A template as the server knows it when it asks.
struct TemplateContext {
  std::string name;  // the last element of its path, as psapgen's texts name it
  std::string_view text;
  std::size_t offset = 0;  // the place asked about (not for document_symbols)
  // The site data file whose values a hover shows, when there is one
  // (site_for_values), and its text when the client has it open (else the
  // file is to be read).
  std::optional<std::string> site_path;
  std::optional<std::string_view> site_text;
};

class TemplateFeatures {
 public:
  virtual ~TemplateFeatures() = default;
  // After ".", "$." and "$x." and inside chains: the fields and methods of
  // the kind there, each with its kind and a one-line description; at a
  // command: the variables in scope; inside {{template ": the defined names.
  virtual std::vector<CompletionEntry> complete(const TemplateContext& at) = 0;
  // On a field: its kind, its source key, and its value in both SBC node
  // renderings for the site file.
  virtual std::optional<HoverText> hover(const TemplateContext& at) = 0;
  // From {{template "x"}} to its define; from a field to its key's line in
  // the site file.
  virtual std::vector<TargetLocation> definition(const TemplateContext& at) = 0;
  // The definitions of the template.
  virtual std::vector<SymbolEntry> document_symbols(const TemplateContext& doc) = 0;
};

}  // namespace lsp
