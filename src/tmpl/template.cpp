/*
 * Loads a template from memory and reads its name and size from the shared set.
 */
#include "tmpl/template.h"

#include "base/out_of_memory.h"
#include "tmpl/detail/compiler.h"

namespace tmpl {

const std::string& Template::name() const {
  return set_->name;
}

std::size_t Template::size() const {
  return set_->text.size();
}

base::Result<Template> parse(std::string name, std::string_view text) {
  auto set = base::catching_out_of_memory("loading the template", [&] {
    // Copied because text nodes view into the set's own string.
    return detail::build_template_set(std::move(name), std::string(text));
  });
  if (!set) return set.error();
  return Template(std::move(set).value());
}

}  // namespace tmpl
