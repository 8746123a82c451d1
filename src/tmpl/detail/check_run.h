// The static checks of a whole template: the passes over its bodies (the
// main template for the root record, each sub-template once per kind of dot
// that it is called with, to a fixed point, and those never called with a
// dot of any kind), and what they found, gathered per element.
//
// Besides the findings, a report keeps what tests of the checks against real
// renderings need: each pass, the calls it makes, the passes each finding
// holds in, and every element where a rendering may fail.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tmpl/check.h"
#include "tmpl/detail/check_ir.h"
#include "tmpl/detail/check_shape.h"
#include "tmpl/detail/check_verdict.h"

namespace tmpl::detail {

struct CheckPassRecord {
  std::uint32_t body = 0;
  Shape dot;
  bool reached = false;  // a rendering of the main template may run it
  // Where the calls that run it stand.
  std::vector<std::uint32_t> callers;
  // The calls it makes: where each stands, and the pass it runs.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
};

struct CheckFinding {
  Finding finding;
  // The passes of its body in which it holds; all of them when every_pass.
  std::vector<std::uint32_t> passes;
  bool every_pass = false;
};

struct CheckReport {
  std::vector<CheckFinding> findings;   // in text order
  std::vector<CheckPassRecord> passes;  // the main template's first
  // Per element position: the checks (check_bit()) whose failure is possible there.
  std::map<std::uint32_t, std::uint32_t> may_fail;
  // For analyse_template(), when asked for.
  std::vector<NameInfo> names;
  std::vector<ActionInfo> actions;
};

// Runs the checks of a template that loaded (or, with `findings` false, of
// the part that was read before it failed to, for the analysis alone).
CheckReport run_checks(const CheckedTemplate& tmpl, const RecordType& root, bool analyse,
                       bool findings = true);

// The public form of a place of the template.
TextPlace text_place(std::string_view text, std::size_t offset);

}  // namespace tmpl::detail
