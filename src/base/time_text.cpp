#include "base/time_text.h"

#include <cstdio>

namespace base {

std::string date_time_text(const std::tm& when, char date_separator) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d%c%02d%c%02d %02d:%02d:%02d", when.tm_year + 1900,
                date_separator, when.tm_mon + 1, date_separator, when.tm_mday, when.tm_hour,
                when.tm_min, when.tm_sec);
  return buffer;
}

}  // namespace base
