// For now a rendering with an observer is a plain rendering that reports no
// element: the evaluator has no hook for an observer yet.
#include "tmpl/detail/observed_render.h"

namespace tmpl::detail {

base::Status render_observed(const Template& tmpl, const Value& data, Sink& out,
                             const RenderLimits& limits, ElementObserver& /*observer*/) {
  return render(tmpl, data, out, limits);
}

}  // namespace tmpl::detail
