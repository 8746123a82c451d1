// The features of templates from psapgen's static checks: each question is
// answered from tmpl::analyse_template() of the template against the render
// model (model::psap_type()), the same analysis whose findings are the
// template's diagnostics. Nothing is kept between questions.
#pragma once

#include <optional>
#include <vector>

#include "lsp/template_features.h"

namespace lsp {

class TemplateAnalysis final : public TemplateFeatures {
 public:
  // template_completion.h
  std::vector<CompletionEntry> complete(const TemplateContext& at) override;
  // field_hover.h
  std::optional<HoverText> hover(const TemplateContext& at) override;
  // template_navigation.h
  std::vector<TargetLocation> definition(const TemplateContext& at) override;
  std::vector<SymbolEntry> document_symbols(const TemplateContext& doc) override;
};

}  // namespace lsp
