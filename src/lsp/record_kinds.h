// The kinds of a template's values as the features show and follow them:
// their names in one line, and the walk of a field chain by the record
// types' descriptions of their fields and methods.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tmpl/check.h"
#include "tmpl/value.h"

namespace lsp {

// "nodeData", "int or string"; "any value" when the kinds could not be
// followed, "no value" when there are none (the place is never reached).
std::string kinds_text(const tmpl::StaticKinds& kinds);

// What `.name` gives when it is read from a value of `of`: the kind of the
// field, or the result of the method, of each record type that has one.
// Unknown when `of` may be of a kind the checks could not follow.
tmpl::StaticKinds member_kinds(const tmpl::StaticKinds& of, std::string_view name);

// The record types among `kinds`, each once, in their order.
std::vector<const tmpl::RecordType*> record_types(const tmpl::StaticKinds& kinds);

// Whether `kinds` is exactly one record of `type`.
bool is_only(const tmpl::StaticKinds& kinds, const tmpl::RecordType& type);

// A method's parameters and result: "Inc int -> int".
std::string method_form(const tmpl::Method& method);

}  // namespace lsp
