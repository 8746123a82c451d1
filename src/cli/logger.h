// Log entries on standard error: the local date and time, a blank, the
// message, and a newline unless the message already ends with one. Each entry
// is one write (writev(2)), so entries never interleave with other output.
#pragma once

#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/entry_sink.h"

namespace cli {

class Logger : public base::EntrySink {
 public:
  using Clock = std::function<std::time_t()>;

  // Writes to `fd`, reading the time from `clock` (the system clock by default).
  explicit Logger(int fd = 2, Clock clock = nullptr);

  // Writes one entry whose message is `items` joined by single blanks.
  void log(std::initializer_list<std::string_view> items) const override;

  // Writes one entry, then ends the process with status 1.
  [[noreturn]] void fatal(std::initializer_list<std::string_view> items) const;

  // The entry as it would be written, for a given time.
  static std::string format_entry(std::time_t when, std::initializer_list<std::string_view> items);

  // Writes the entry for `when` to `fd` without taking memory from the heap,
  // so that it works when memory has run out (log() writes this way too).
  static void write_entry(int fd, std::time_t when, std::initializer_list<std::string_view> items);

 private:
  int fd_;
  Clock clock_;
};

}  // namespace cli
