/*
 * Runs one rendering: the shorter overload supplies the default limits, and the other builds a
 * fresh evaluator for each run.
 */
#include "tmpl/detail/evaluator.h"
#include "tmpl/template.h"

namespace tmpl {

base::Status render(const Template& tmpl, const Value& data, Sink& out) {
  return render(tmpl, data, out, RenderLimits{});
}

base::Status render(const Template& tmpl, const Value& data, Sink& out,
                    const RenderLimits& limits) {
  detail::Evaluator evaluator(tmpl.set(), out, limits);
  return evaluator.run(data);
}

}  // namespace tmpl
