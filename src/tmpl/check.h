// Static checks of a template against the types of the data it will be
// rendered with. The data's record types are fixed (RecordType in value.h),
// so a misspelt field, a method called with the wrong arguments, a range over
// a record or a call of an undefined template is found in every branch,
// before any rendering reaches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "tmpl/value.h"

namespace tmpl {

enum class Severity : std::uint8_t { Error, Warning };

// A place in a template's text. `column` counts bytes from 1 (a rendering
// error's 0-based column plus one).
struct TextPlace {
  std::size_t offset = 0;
  std::size_t line = 1;
  std::size_t column = 1;
};

// A further place that explains a finding, such as the call that led to a
// finding inside a definition.
struct FindingNote {
  TextPlace place;
  std::string message;
};

struct Finding {
  TextPlace place;
  std::size_t length = 0;  // bytes of the element at `place`; 0 when unknown
  Severity severity = Severity::Error;
  std::string check;    // the name of the check that found it ("load" for a load failure)
  std::string message;  // for errors, the description a rendering would give
  std::vector<FindingNote> notes;
};

// Checks the template `text`, called `name`, for renderings with data of type
// `root`. Findings come in text order. A template that does not load gives one
// error, its load failure. Errors: out of memory.
base::Result<std::vector<Finding>> check_template(std::string_view name, std::string_view text,
                                                  const RecordType& root);

}  // namespace tmpl
