/*
 * Tells memory failures by the current exception's exact type, so other classes derived from
 * std::bad_alloc do not match.
 */
#include "base/unhandled_exception.h"

#include <cxxabi.h>

#include <new>
#include <typeinfo>

namespace base {

bool current_exception_is_out_of_memory() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  return type == nullptr || *type == typeid(std::bad_alloc) ||
         *type == typeid(std::bad_array_new_length);
}

}  // namespace base
