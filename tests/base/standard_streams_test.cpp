#include "base/standard_streams.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace base {
namespace {

// Signals that the system sends for a closed pipe, the file size limit and a
// soft processor time limit; each would end the process (the last two with
// a core dump) in the middle of a node file.
struct SignalCase {
  const char* name;
  int signal;
};

class PreparedProcess : public testing::TestWithParam<SignalCase> {};

TEST_P(PreparedProcess, OutlivesTheSignal) {
  EXPECT_EXIT(
      {
        if (!prepare_standard_streams()) std::_Exit(2);
        std::raise(GetParam().signal);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Table, PreparedProcess,
                         testing::Values(SignalCase{"SIGPIPE", SIGPIPE},
                                         SignalCase{"SIGXFSZ", SIGXFSZ},
                                         SignalCase{"SIGXCPU", SIGXCPU}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace base
