#include "tmpl/eval.h"
#include "tmpl/large_stack.h"
#include "tmpl/template.h"

namespace tmpl {
namespace {

// The rendering thread's stack: room for kMaxTemplateDepth nested calls
// with a wide margin. Only the pages a rendering touches take memory.
constexpr std::size_t kRenderStackBytes = std::size_t{2} << 30;

}  // namespace

base::Status render(const Template& tmpl, const Value& data, Sink& out) {
  return render(tmpl, data, out, RenderLimits{});
}

base::Status render(const Template& tmpl, const Value& data, Sink& out,
                    const RenderLimits& limits) {
  base::Status result;
  base::Status started = run_on_large_stack(kRenderStackBytes, [&](const StackLimit& limit) {
    Evaluator evaluator(tmpl.set(), out, limit, limits.max_steps);
    result = evaluator.run(data);
  });
  if (!started) {
    (void)out.flush();
    return started;
  }
  return result;
}

}  // namespace tmpl
