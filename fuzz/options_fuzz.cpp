// Option parsing of arbitrary arguments (NUL-separated in the input).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Starts with one empty argument, so back() is valid from the first byte. The input "a", NUL,
  // "b" gives two arguments, and a trailing NUL adds an empty one.
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  cli::ParseOutcome outcome = cli::parse_options(args);
  if (outcome.action == cli::ParseOutcome::Action::Error && outcome.message.empty()) {
    __builtin_trap();
  }
  return 0;
}
