// Rendering with an observer of the elements it reaches, for checks that
// compare what a rendering did with what the static checks of check.h say.
#pragma once

#include <cstddef>

#include "base/result.h"
#include "tmpl/template.h"
#include "tmpl/value.h"

namespace tmpl::detail {
// Told the element position of each instruction that carries one (the byte offset that a
// rendering error at that instruction would name), as the evaluator runs it.
class ElementObserver {
 public:
  virtual void reached(std::size_t pos) = 0;

 protected:
  ~ElementObserver() = default;
};
base::Status render_observed(const Template& tmpl, const Value& data, Sink& out,
                             const RenderLimits& limits, ElementObserver& observer);
}  // namespace tmpl::detail
