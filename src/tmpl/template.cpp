// The engine's entry points: loading a template from a file or a text, and
// rendering it.
#include "tmpl/template.h"

#include "base/file.h"
#include "base/out_of_memory.h"
#include "tmpl/detail/compiler.h"
#include "tmpl/detail/evaluator.h"
#include "tmpl/detail/observed_render.h"

namespace tmpl {

std::string template_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

const std::string& Template::name() const {
  return set_->name;
}

base::Result<Template> load(const std::string& path) {
  base::Result<std::string> text =
      base::catching_out_of_memory("reading the template", [&] { return base::read_file(path); });
  if (!text) return text.error();
  auto set = detail::build_template_set(template_name(path), std::move(text).value());
  if (!set) return set.error();
  return Template(std::move(set).value());
}

base::Result<Template> parse(std::string name, std::string_view text) {
  auto set = base::catching_out_of_memory("loading the template", [&] {
    return detail::build_template_set(std::move(name), std::string(text));
  });
  if (!set) return set.error();
  return Template(std::move(set).value());
}

base::Status render(const Template& tmpl, const Value& data, Sink& out) {
  return render(tmpl, data, out, RenderLimits{});
}

base::Status render(const Template& tmpl, const Value& data, Sink& out,
                    const RenderLimits& limits) {
  detail::Evaluator evaluator(tmpl.set(), out, limits);
  return evaluator.run(data);
}

namespace detail {

base::Status render_observed(const Template& tmpl, const Value& data, Sink& out,
                             const RenderLimits& limits, ElementObserver& observer) {
  Evaluator evaluator(tmpl.set(), out, limits, &observer);
  return evaluator.run(data);
}

}  // namespace detail
}  // namespace tmpl
