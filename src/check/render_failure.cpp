#include "check/render_failure.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace check {
namespace {

// The number at the start of `text`, followed by ':', which is taken off
// with it.
std::optional<std::size_t> take_number(std::string_view& text) {
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end == text.data() + text.size() || *end != ':') return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return n;
}

}  // namespace

Entry render_failure_entry(const std::string& path, const std::string& name,
                           const std::string& error_text, const std::string& context) {
  Entry entry;
  entry.file = path;
  entry.check = kCheckRender;
  entry.message = error_text + " (" + context + ")";
  std::string_view rest = error_text;
  const std::string prefix = "template: " + name + ":";
  if (!rest.starts_with(prefix)) return entry;
  rest.remove_prefix(prefix.size());
  const std::optional<std::size_t> line = take_number(rest);
  const std::optional<std::size_t> column = line ? take_number(rest) : std::nullopt;
  if (!column || !rest.starts_with(' ')) return entry;
  rest.remove_prefix(1);
  entry.line = *line;
  entry.column = *column + 1;
  entry.message = std::string(rest) + " (" + context + ")";
  return entry;
}

}  // namespace check
