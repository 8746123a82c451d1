// What the tests of the static checks share: the real render model of a
// fixed site, its record type, and the checks and a rendering of one text.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tmpl/check.h"
#include "tmpl/template.h"

namespace tmpl::checks {

// psapData with its field kinds, as model::to_value() builds it.
const RecordType& root_type();
// The model of a site with two SBC and two SRX nodes, SbcCurrent the first.
const Value& sample_data();

// The findings of the checks of `text` as "t.tmpl"; a failure of the
// checks themselves fails the test.
std::vector<Finding> findings_of(const std::string& text);
std::vector<Finding> errors_of(const std::string& text);

// A rendering failure, read back from its text.
struct RenderFailure {
  std::size_t line = 0;
  std::size_t column = 0;  // 0-based, as rendering errors count
  std::string executing;
  std::string element;
  std::string description;
};
// How rendering `text` against sample_data() fails; none when it does not
// (a load failure fails the test).
std::optional<RenderFailure> render_failure(const std::string& text);

std::string describe(const Finding& finding);

}  // namespace tmpl::checks
