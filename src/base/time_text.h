// Dates and times as the program prints them.
#pragma once

#include <ctime>
#include <string>

namespace base {

// "YYYY<sep>MM<sep>DD hh:mm:ss" for the broken-down time `when`.
std::string date_time_text(const std::tm& when, char date_separator);

}  // namespace base
