#include "cli/logger.h"

#include <cstdlib>

#include "base/time_text.h"
#include "base/write.h"

namespace cli {
namespace {

std::time_t system_now() {
  return std::time(nullptr);
}

// "YYYY/MM/DD HH:MM:SS " in the local time zone.
std::string local_prefix(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return base::date_time_text(local, '/') + " ";
}

}  // namespace

Logger::Logger(int fd, Clock clock) : fd_(fd), clock_(clock ? std::move(clock) : system_now) {}

std::string Logger::format_entry(std::time_t when, std::initializer_list<std::string_view> items) {
  std::string entry = local_prefix(when);
  bool first = true;
  for (std::string_view item : items) {
    if (!first) entry.push_back(' ');
    entry.append(item);
    first = false;
  }
  if (entry.back() != '\n') entry.push_back('\n');
  return entry;
}

void Logger::log(std::initializer_list<std::string_view> items) const {
  base::write_all(fd_, format_entry(clock_(), items));  // nowhere left to report a failure
}

void Logger::fatal(std::initializer_list<std::string_view> items) const {
  log(items);
  std::exit(1);
}

}  // namespace cli
