// Allocation failures as error values: a step run through
// `catching_out_of_memory` gives an error instead of throwing, so the driver
// can end the run with a clear entry and never abort.
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/result.h"

namespace base {

// "out of memory while <doing>", e.g. "out of memory while decoding the
// site data".
inline Error out_of_memory(std::string_view doing) {
  return Error{"out of memory while " + std::string(doing)};
}

// Runs `step`, which returns a Result, and turns std::bad_alloc (and
// std::length_error, a size beyond what a container can hold) thrown inside
// it into out_of_memory(doing).
template <class Step>
std::invoke_result_t<Step> catching_out_of_memory(std::string_view doing, Step&& step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return out_of_memory(doing);
  } catch (const std::length_error&) {
    return out_of_memory(doing);
  }
}

}  // namespace base
