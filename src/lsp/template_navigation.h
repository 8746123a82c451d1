// Definition and document symbols of a template, from the static checks'
// analysis: the sub-templates it defines and calls, and the fields of its
// chains.
#pragma once

#include <string_view>
#include <vector>

#include "lsp/features.h"
#include "lsp/template_features.h"

namespace lsp {

// From the name of a {{template "x"}} call to the name in each
// {{define "x"}} (or {{block "x"}}); from a field of a chain to the lines
// of the site data keys it comes from (the keys that its line in the
// model's exposure table names) in the site data file for values. An
// address pair's key (ip6, ip4) is looked up in the pairs that give the
// model its nodes (the first two of each list), in the lists that the
// field's line names, narrowed to those that the chain's earlier names
// name (.SbcCurrent.Ip6: sbc:network alone).
std::vector<TargetLocation> template_definition(const TemplateContext& at);

// The sub-templates that the template defines, in text order: each
// {{define}} or {{block}} from its "{{" to past its {{end}}, and its quoted
// name.
std::vector<SymbolEntry> template_symbols(std::string_view name, std::string_view text);

}  // namespace lsp
