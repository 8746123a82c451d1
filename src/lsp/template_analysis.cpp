/*
 * Hands each request to the free function that answers it: hover and definition get the whole
 * context, since they may need the site file, while completion and symbols get only the parts they
 * use.
 */
#include "lsp/template_analysis.h"

#include "lsp/field_hover.h"
#include "lsp/template_completion.h"
#include "lsp/template_navigation.h"

namespace lsp {

std::vector<CompletionEntry> TemplateAnalysis::complete(const TemplateContext& at) {
  return template_completions(at.name, at.text, at.offset);
}

std::optional<HoverText> TemplateAnalysis::hover(const TemplateContext& at) {
  return field_hover(at);
}

std::vector<TargetLocation> TemplateAnalysis::definition(const TemplateContext& at) {
  return template_definition(at);
}

std::vector<SymbolEntry> TemplateAnalysis::document_symbols(const TemplateContext& doc) {
  return template_symbols(doc.name, doc.text);
}

}  // namespace lsp
