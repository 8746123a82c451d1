#include "tmpl/template.h"

#include "tmpl/parser.h"
#include "tmpl/template_set.h"

namespace tmpl {

const std::string& Template::name() const {
  return set_->name;
}

base::Result<Template> parse(std::string name, std::string_view text) {
  auto set = build_template_set(std::move(name), std::string(text));
  if (!set) return set.error();
  return Template(std::move(set).value());
}

}  // namespace tmpl
