/*
 * Puts sets of inferred kinds into words and follows names through them. The step from a value to
 * its member takes the candidates from record_types and gives a set of the same form, so a chain
 * such as .A.B is followed by passing the first result back in.
 */
#include "lsp/record_kinds.h"

#include <algorithm>

namespace lsp {

std::string kinds_text(const tmpl::StaticKinds& kinds) {
  // Tested first, because an unknown set may still list some kinds.
  if (kinds.unknown) return "any value";
  if (kinds.kinds.empty()) return "no value";
  std::string text;
  for (const tmpl::StaticKind& kind : kinds.kinds) {
    if (!text.empty()) text += " or ";
    text += tmpl::type_name(kind);
  }
  return text;
}

tmpl::StaticKinds member_kinds(const tmpl::StaticKinds& of, std::string_view name) {
  tmpl::StaticKinds result;
  // Unknown carries over, yet the record types that are listed still add their kinds.
  result.unknown = of.unknown;
  const auto add = [&result](const tmpl::StaticKind& kind) {
    if (std::find(result.kinds.begin(), result.kinds.end(), kind) == result.kinds.end()) {
      result.kinds.push_back(kind);
    }
  };
  for (const tmpl::RecordType* type : record_types(of)) {
    const int field = type->field_index(name);
    // A negative index means no such field. Methods are looked up only then, so a field hides a
    // method of the same name; a type with neither adds nothing.
    if (field >= 0) {
      const tmpl::FieldType* described = type->field_type(static_cast<std::size_t>(field));
      if (described == nullptr) {
        result.unknown = true;
      } else {
        add(described->kind);
      }
    } else if (const tmpl::Method* method = type->method(name)) {
      add(method->result);
    }
  }
  return result;
}

std::vector<const tmpl::RecordType*> record_types(const tmpl::StaticKinds& kinds) {
  std::vector<const tmpl::RecordType*> types;
  for (const tmpl::StaticKind& kind : kinds.kinds) {
    if (kind.kind != tmpl::Kind::Record || kind.record == nullptr) continue;
    // Types are compared by address, so two equal descriptions at different addresses count as
    // two.
    if (std::find(types.begin(), types.end(), kind.record) == types.end()) {
      types.push_back(kind.record);
    }
  }
  return types;
}

bool is_only(const tmpl::StaticKinds& kinds, const tmpl::RecordType& type) {
  return !kinds.unknown && kinds.kinds.size() == 1 &&
         kinds.kinds.front().kind == tmpl::Kind::Record && kinds.kinds.front().record == &type;
}

std::string method_form(const tmpl::Method& method) {
  std::string form = method.name;
  for (const tmpl::Kind param : method.params) {
    form += ' ';
    form += tmpl::kind_name(param);
  }
  return form + " -> " + tmpl::type_name(method.result);
}

}  // namespace lsp
