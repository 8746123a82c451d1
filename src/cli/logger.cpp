#include "cli/logger.h"

#include <array>
#include <cstdlib>

#include "base/time_text.h"
#include "base/write.h"

namespace cli {
namespace {

std::time_t system_now() {
  return std::time(nullptr);
}

// The pieces of the entry at `when`, in order, each given to `take`: the
// local date and time (written into `date`, which must outlive the pieces),
// a blank and each item (items joined by one blank), and a newline unless
// the message already ends with one. Nothing here takes memory from the
// heap: an entry must still be written when memory has run out.
template <typename Take>
void for_each_piece(std::time_t when, std::initializer_list<std::string_view> items,
                    base::DateTimeText& date, Take&& take) {
  char last = '\0';
  auto put = [&](std::string_view piece) {
    if (!piece.empty()) last = piece.back();
    take(piece);
  };
  std::tm local{};
  localtime_r(&when, &local);
  put(date.write(local, '/'));
  put(" ");
  bool first = true;
  for (std::string_view item : items) {
    if (!first) put(" ");
    first = false;
    put(item);
  }
  if (last != '\n') take("\n");
}

}  // namespace

Logger::Logger(int fd, Clock clock) : fd_(fd), clock_(clock ? std::move(clock) : system_now) {}

std::string Logger::format_entry(std::time_t when, std::initializer_list<std::string_view> items) {
  std::string entry;
  base::DateTimeText date;
  for_each_piece(when, items, date, [&](std::string_view piece) { entry.append(piece); });
  return entry;
}

void Logger::write_entry(int fd, std::time_t when, std::initializer_list<std::string_view> items) {
  // One writev(2) for the whole entry, unless it has more pieces than that takes.
  std::array<std::string_view, base::kPiecesInOneWrite> pieces;
  std::size_t count = 0;
  base::DateTimeText date;
  for_each_piece(when, items, date, [&](std::string_view piece) {
    if (count == pieces.size()) {
      base::write_all(fd, std::span<const std::string_view>(pieces.data(), count));
      count = 0;
    }
    pieces[count++] = piece;
  });
  // Nowhere is left to report a failure of this write.
  base::write_all(fd, std::span<const std::string_view>(pieces.data(), count));
}

void Logger::log(std::initializer_list<std::string_view> items) const {
  write_entry(fd_, clock_(), items);
}

void Logger::fatal(std::initializer_list<std::string_view> items) const {
  log(items);
  std::exit(1);
}

}  // namespace cli
