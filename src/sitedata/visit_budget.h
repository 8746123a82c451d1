// The bound on how much decoding work aliases may cause.
#pragma once

#include <cstddef>

#include "base/result.h"

namespace sitedata {

// Decoding visits each node of a document a few times at most; only aliases
// can make it visit far more. The budget allows kVisitsPerNode visits per
// node of the document plus kSpareVisits, so realistic files with aliases
// pass while an alias bomb fails fast and in little memory.
class VisitBudget {
 public:
  static constexpr std::size_t kVisitsPerNode = 10;
  static constexpr std::size_t kSpareVisits = 100000;

  explicit VisitBudget(std::size_t document_nodes)
      : left_(document_nodes * kVisitsPerNode + kSpareVisits) {}

  // Takes one visit; fails with "yaml: document contains excessive
  // aliasing" once the budget is spent.
  base::Status spend() {
    if (left_ == 0) return base::Error{"yaml: document contains excessive aliasing"};
    --left_;
    return {};
  }

 private:
  std::size_t left_;
};

}  // namespace sitedata
