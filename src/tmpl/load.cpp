/*
 * Reads a template file whole and parses it into a Template named after the last element of its
 * path; a failure of either step is returned as the error.
 */
#include "base/file.h"
#include "base/out_of_memory.h"
#include "tmpl/detail/compiler.h"
#include "tmpl/template.h"

namespace tmpl {
namespace {

// The last element of `path`, trailing slashes ignored.
std::string last_path_element(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Trimming stops at one character, so "/" and "///" both arrive here as "/".
  if (path == "/") return "/";
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

base::Result<Template> load(const std::string& path) {
  base::Result<std::string> text =
      base::catching_out_of_memory("reading the template", [&] { return base::read_file(path); });
  if (!text) return text.error();
  auto set = detail::build_template_set(last_path_element(path), std::move(text).value());
  if (!set) return set.error();
  return Template(std::move(set).value());
}

}  // namespace tmpl
