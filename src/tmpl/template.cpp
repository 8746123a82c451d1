// The engine's entry points: loading a template from a file or a text, and
// rendering it.
#include "tmpl/template.h"

#include <charconv>
#include <optional>

#include "base/file.h"
#include "base/out_of_memory.h"
#include "tmpl/detail/compiler.h"
#include "tmpl/detail/evaluator.h"
#include "tmpl/detail/observed_render.h"

namespace tmpl {

// Trailing slashes go first, so "conf/site.tmpl//" gives "site.tmpl"; a path without a slash is
// returned whole.
std::string template_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // The loop above keeps the last character, so "///" arrives here as "/"; without this case the
  // substr below would give an empty name.
  if (path == "/") return "/";
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

namespace {

// The number at the start of `text`, followed by ':', which is taken off
// with it.
std::optional<std::size_t> take_number(std::string_view& text) {
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The end test must come before `*end`, since a view need not be followed by a readable
  // character. On failure `text` is left as it was.
  if (ec != std::errc() || end == text.data() + text.size() || *end != ':') return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return n;
}

}  // namespace

std::optional<RenderFailurePlace> render_failure_place(std::string_view name,
                                                       std::string_view error) {
  constexpr std::string_view kStart = "template: ";
  if (!error.starts_with(kStart)) return std::nullopt;
  error.remove_prefix(kStart.size());
  if (!error.starts_with(name) || !error.substr(name.size()).starts_with(':')) return std::nullopt;
  error.remove_prefix(name.size() + 1);
  const std::optional<std::size_t> line = take_number(error);
  const std::optional<std::size_t> column = line ? take_number(error) : std::nullopt;
  if (!column || !error.starts_with(' ')) return std::nullopt;
  error.remove_prefix(1);
  return RenderFailurePlace{*line, *column, error};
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
    // The set needs a text of its own because its nodes view into it; the caller's buffer may go
    // away after parsing.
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

// Takes the same path as render(), with the observer handed to the evaluator; the caller must
// always choose the limits.
base::Status render_observed(const Template& tmpl, const Value& data, Sink& out,
                             const RenderLimits& limits, ElementObserver& observer) {
  Evaluator evaluator(tmpl.set(), out, limits, &observer);
  return evaluator.run(data);
}

}  // namespace detail
}  // namespace tmpl
