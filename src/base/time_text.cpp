#include "base/time_text.h"

#include <chrono>
#include <cstdio>

namespace base {

std::string date_time_text(const std::tm& when, char date_separator) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d%c%02d%c%02d %02d:%02d:%02d", when.tm_year + 1900,
                date_separator, when.tm_mon + 1, date_separator, when.tm_mday, when.tm_hour,
                when.tm_min, when.tm_sec);
  return buffer;
}

std::tm utc_time(std::time_t when) {
  // Outside the years 1 to 9999 (a clock set far off) the C library decides.
  constexpr std::time_t kFirstSecond = -62135596800;  // 0001-01-01 00:00:00
  constexpr std::time_t kLastSecond = 253402300799;   // 9999-12-31 23:59:59
  if (when < kFirstSecond || when > kLastSecond) {
    std::tm broken{};
    gmtime_r(&when, &broken);
    return broken;
  }
  using namespace std::chrono;
  const sys_seconds at{seconds{when}};
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{at - day};
  const sys_days new_year{date.year() / January / 1};
  std::tm broken{};
  broken.tm_year = static_cast<int>(date.year()) - 1900;
  broken.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  broken.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  broken.tm_hour = static_cast<int>(time.hours().count());
  broken.tm_min = static_cast<int>(time.minutes().count());
  broken.tm_sec = static_cast<int>(time.seconds().count());
  broken.tm_wday = static_cast<int>(weekday(day).c_encoding());
  broken.tm_yday = static_cast<int>((day - new_year).count());
  return broken;
}

}  // namespace base
