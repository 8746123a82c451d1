// Comparing values for eq, ne, lt, le, gt and ge. Integers and bytes compare
// by value across the two kinds; booleans, floats and texts (bytewise)
// compare within their own kind; two records of one type are equal when
// their fields are. Errors are descriptions: "incompatible types for
// comparison", "invalid type for comparison", "non-comparable type T".
#pragma once

#include <span>

#include "base/result.h"
#include "tmpl/value.h"

namespace tmpl::detail {

// Kinds that compare with each other: Int and Byte share one class.
enum class CompareClass { Absent, Bool, Integer, Float, Text, List, Record };

CompareClass compare_class(Kind kind);

// Whether values of class `c` are ordered (lt, le, gt, ge): integers, floats
// and texts.
bool orderable(CompareClass c);

// Whether `first` equals any of `others`. An absent value equals only an
// absent one and compares with any other value without failing.
base::Result<bool> equals_any(const Value& first, std::span<const Value> others);

// Whether `a` is ordered before `b`: integers, bytes, floats and texts only.
base::Result<bool> less_than(const Value& a, const Value& b);

}  // namespace tmpl::detail
