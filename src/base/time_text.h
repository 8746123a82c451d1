// Dates and times as the program prints them.
#pragma once

#include <ctime>
#include <string>

namespace base {

// "YYYY<sep>MM<sep>DD hh:mm:ss" for the broken-down time `when`.
std::string date_time_text(const std::tm& when, char date_separator);

// `when` broken down in UTC: date, time of day, day of the week and of the
// year as gmtime_r gives them, and no daylight saving. For the years 1 to
// 9999 pure arithmetic: gmtime_r reads the time zone file first.
std::tm utc_time(std::time_t when);

}  // namespace base
