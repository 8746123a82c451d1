#include "tmpl/template.h"

namespace tmpl {

base::Status render(const Template& /*tmpl*/, const Value& /*data*/, Sink& out) {
  (void)out.flush();
  return base::Error{"rendering is not available yet"};
}

}  // namespace tmpl
