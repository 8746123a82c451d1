#include "base/time_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The fields that utc_time fills, as gmtime_r gives them.
void expect_as_gmtime(std::time_t when) {
  std::tm expected{};
  ASSERT_NE(gmtime_r(&when, &expected), nullptr) << when;
  const std::tm got = base::utc_time(when);
  EXPECT_EQ(got.tm_year, expected.tm_year) << when;
  EXPECT_EQ(got.tm_mon, expected.tm_mon) << when;
  EXPECT_EQ(got.tm_mday, expected.tm_mday) << when;
  EXPECT_EQ(got.tm_hour, expected.tm_hour) << when;
  EXPECT_EQ(got.tm_min, expected.tm_min) << when;
  EXPECT_EQ(got.tm_sec, expected.tm_sec) << when;
  EXPECT_EQ(got.tm_wday, expected.tm_wday) << when;
  EXPECT_EQ(got.tm_yday, expected.tm_yday) << when;
  EXPECT_EQ(got.tm_isdst, 0) << when;
}

TEST(UtcTime, AgreesWithTheCLibraryOnTheDaysThatAreEasyToGetWrong) {
  const std::vector<std::time_t> instants = {
      0,             // the epoch
      -1,            // the second before it
      -86400,        // a whole day before it
      951782400,     // 2000-02-29, a leap day of a century year
      951868799,     // its last second
      4107542400,    // 2100-03-01: 2100 is no leap year
      1700000000,    // an ordinary day
      1798675199,    // the last second of 2026
      1798675200,    // the first of 2027
      -62135596800,  // 0001-01-01 00:00:00
      253402300799,  // 9999-12-31 23:59:59
      253402300800,  // 10000-01-01: past the years done by arithmetic
      -62135596801,  // the second before the year 1
      std::time_t{1} << 40,
      -(std::time_t{1} << 40),
  };
  for (std::time_t when : instants) expect_as_gmtime(when);
}

TEST(UtcTime, AgreesWithTheCLibraryOverFourCenturies) {
  // Steps of a little more than a day, so that every hour, weekday and day
  // of the year comes by, from 1800 to 2200.
  constexpr std::time_t kStep = 86400 + 3607;
  for (std::time_t when = -5364662400; when < 7258118400; when += kStep) {
    expect_as_gmtime(when);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(UtcTime, PrintsAsTheTimestampLine) {
  EXPECT_EQ(base::date_time_text(base::utc_time(1700000000), '-'), "2023-11-14 22:13:20");
  EXPECT_EQ(base::date_time_text(base::utc_time(-1), '/'), "1969/12/31 23:59:59");
}

// A broken-down time with the given fields as struct tm holds them.
std::tm fields(int year, int month, int day, int hour, int minute, int second) {
  std::tm when{};
  when.tm_year = year;
  when.tm_mon = month;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  return when;
}

TEST(DateTimeText, WritesEveryFieldAsTheCLibraryFormatsIt) {
  // Ordinary dates are written digit by digit; the odd ones (a clock set far
  // off, fields out of range) must come out as the C library writes them.
  const std::vector<std::tm> times = {
      fields(-1900, 0, 1, 0, 0, 0),      // the year 0
      fields(8099, 11, 31, 23, 59, 59),  // the last second of 9999
      fields(8100, 0, 2, 3, 4, 5),       // five-digit year
      fields(-1901, 0, 2, 3, 4, 5),      // the year -1
      fields(-2000000, 0, 2, 3, 4, 5),   // far before
      fields(INT_MAX, 0, 2, 3, 4, 5),    // the last year a struct tm holds
      fields(100, 0, 2, 3, 4, 60),       // a leap second
      fields(100, 99, 2, 3, -1, 100),    // fields out of any range
  };
  for (const std::tm& when : times) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%04lld%c%02d%c%02d %02d:%02d:%02d",
                  when.tm_year + 1900LL, '-', when.tm_mon + 1, '-', when.tm_mday, when.tm_hour,
                  when.tm_min, when.tm_sec);
    EXPECT_EQ(base::date_time_text(when, '-'), std::string(expected)) << expected;
  }
}

}  // namespace
