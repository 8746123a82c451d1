// What ends a program whose exception nothing handled (its terminate
// handler asks), so that it can say so in one line without taking memory.
#pragma once

namespace base {

// Whether the exception being handled, if any, is a failure to get memory:
// std::bad_alloc, std::bad_array_new_length, or none at all, as when the
// runtime could not even make the exception because memory had run out.
bool current_exception_is_out_of_memory();

}  // namespace base
