/*
 * Splits the engine's error text into place and description to make an entry, or keeps the text
 * whole when no place is found in it.
 */
#include "check/render_failure.h"

#include <optional>

#include "tmpl/template.h"

namespace check {

Entry render_failure_entry(const std::string& path, const std::string& name,
                           const std::string& error_text, const std::string& context) {
  const std::optional<tmpl::RenderFailurePlace> place =
      tmpl::render_failure_place(name, error_text);
  if (!place) return plain_entry(path, kCheckRender, error_text + " (" + context + ")");
  Entry entry =
      plain_entry(path, kCheckRender, std::string(place->rest) + " (" + context + ")", place->line);
  // The engine counts columns from 0 and entries from 1, so column 0 becomes 1 and is not taken
  // for "none".
  entry.column = place->column + 1;
  return entry;
}

}  // namespace check
