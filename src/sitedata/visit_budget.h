// The bound on how much decoding work aliases and merge keys may cause.
#pragma once

#include <cstddef>

#include "base/result.h"

namespace sitedata {

// Without aliases, decoding visits each node of a document a few times at
// most and reads each byte of its texts a few times at most. Aliases (and
// the merge keys that name them) make it visit the node they stand for, and
// read its texts, once more for each use. The budget bounds both:
// - visits: kVisitsPerNode per node of the document plus kSpareVisits;
// - expanded bytes: each use of an alias costs the bytes of the texts below
//   the node it stands for, kExpandedBytesPerFileByte per byte of the file
//   plus kSpareExpandedBytes in all.
// Realistic files with aliases pass; an alias bomb, or a long text used over
// and over through aliases, fails fast and in little memory.
class VisitBudget {
 public:
  static constexpr std::size_t kVisitsPerNode = 10;
  static constexpr std::size_t kSpareVisits = 100000;
  static constexpr std::size_t kExpandedBytesPerFileByte = 4;
  static constexpr std::size_t kSpareExpandedBytes = std::size_t{16} << 20;

  VisitBudget(std::size_t document_nodes, std::size_t file_bytes)
      : visits_left_(document_nodes * kVisitsPerNode + kSpareVisits),
        bytes_left_(file_bytes * kExpandedBytesPerFileByte + kSpareExpandedBytes) {}

  // Takes one visit.
  base::Status spend() {
    if (visits_left_ == 0) return excessive();
    --visits_left_;
    return {};
  }

  // Takes one visit through an alias that expands `bytes` bytes of text.
  base::Status expand(std::size_t bytes) {
    if (visits_left_ == 0 || bytes > bytes_left_) return excessive();
    --visits_left_;
    bytes_left_ -= bytes;
    return {};
  }

 private:
  static base::Error excessive() {
    return base::Error{"yaml: document contains excessive aliasing"};
  }

  std::size_t visits_left_;
  std::size_t bytes_left_;
};

}  // namespace sitedata
