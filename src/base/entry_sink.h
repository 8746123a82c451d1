// Where a step reports what does not stop the run, as one log entry made of
// items joined by single blanks. The driver's logger is one; tests collect.
#pragma once

#include <initializer_list>
#include <string_view>

namespace base {

class EntrySink {
 public:
  virtual ~EntrySink() = default;
  virtual void log(std::initializer_list<std::string_view> items) const = 0;
};

}  // namespace base
