#include "base/time_text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace base {

namespace {

// Writes `value` at `at` in `width` decimal digits, zero-padded.
char* put_digits(char* at, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return at + width;
}

bool in_range(long long value, long long low, long long high) {
  return value >= low && value <= high;
}

}  // namespace

std::string_view DateTimeText::write(const std::tm& when, char date_separator) {
  const long long year = when.tm_year + 1900LL;  // no overflow at the top of tm_year
  const bool ordinary = in_range(year, 0, 9999) && in_range(when.tm_mon, 0, 98) &&
                        in_range(when.tm_mday, 0, 99) && in_range(when.tm_hour, 0, 99) &&
                        in_range(when.tm_min, 0, 99) && in_range(when.tm_sec, 0, 99);
  if (!ordinary) {
    // A far-off clock: the C library writes signs and wide fields.
    const int size = std::snprintf(
        bytes_.data(), bytes_.size(), "%04lld%c%02d%c%02d %02d:%02d:%02d", year, date_separator,
        when.tm_mon + 1, date_separator, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return {bytes_.data(), std::min(static_cast<std::size_t>(size), bytes_.size() - 1)};
  }
  // Digit by digit: the formatted-print machinery of the C library costs a
  // run more start-up than the whole line is worth.
  char* at = put_digits(bytes_.data(), static_cast<int>(year), 4);
  *at++ = date_separator;
  at = put_digits(at, when.tm_mon + 1, 2);
  *at++ = date_separator;
  at = put_digits(at, when.tm_mday, 2);
  *at++ = ' ';
  at = put_digits(at, when.tm_hour, 2);
  *at++ = ':';
  at = put_digits(at, when.tm_min, 2);
  *at++ = ':';
  at = put_digits(at, when.tm_sec, 2);
  return {bytes_.data(), static_cast<std::size_t>(at - bytes_.data())};
}

std::string date_time_text(const std::tm& when, char date_separator) {
  DateTimeText text;
  return std::string(text.write(when, date_separator));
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
