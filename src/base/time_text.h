// Dates and times as the program prints them.
#pragma once

#include <array>
#include <ctime>
#include <string>
#include <string_view>

namespace base {

// "YYYY<sep>MM<sep>DD hh:mm:ss" for the broken-down time `when`.
std::string date_time_text(const std::tm& when, char date_separator);

// The same text, written into a buffer of its own: no memory is taken from
// the heap, so that a log entry can still be written when memory has run out.
class DateTimeText {
 public:
  // Valid as long as this object, until the next write.
  std::string_view write(const std::tm& when, char date_separator);

 private:
  std::array<char, 64> bytes_{};  // the widest far-off date and time fits
};

// `when` broken down in UTC: date, time of day, day of the week and of the
// year as gmtime_r gives them, and no daylight saving. For the years 1 to
// 9999 pure arithmetic: gmtime_r reads the time zone file first.
std::tm utc_time(std::time_t when);

}  // namespace base
