#include "tmpl/check.h"

#include <charconv>

#include "tmpl/template.h"

namespace tmpl {

// For now only the load checks: a template that loads has no findings.
base::Result<std::vector<Finding>> check_template(std::string_view name, std::string_view text,
                                                  const RecordType& /*root*/) {
  base::Result<Template> loaded = parse(std::string(name), text);
  if (loaded) return std::vector<Finding>{};
  // "template: NAME:LINE: description"
  const std::string& error = loaded.error().text;
  const std::string prefix = "template: " + std::string(name) + ":";
  Finding finding;
  finding.check = "load";
  finding.message = error;
  if (error.starts_with(prefix)) {
    std::string_view rest = std::string_view(error).substr(prefix.size());
    std::size_t line = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), line);
    if (ec == std::errc() && rest.end() - end >= 2 && end[0] == ':') {
      finding.place.line = line;
      finding.message = std::string(rest.substr(static_cast<std::size_t>(end - rest.data()) + 2));
    }
  }
  return std::vector<Finding>{finding};
}

}  // namespace tmpl
