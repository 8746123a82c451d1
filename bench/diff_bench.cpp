// psapgen-check's unified diff at its bounds: the time a comparison takes
// when the texts differ everywhere (the search gives up at kMaxDiffWork
// steps), when the part that differs has more than kMaxDiffLines lines, and
// when a large file differs in one line (its equal start and end are taken
// off in one pass).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "check/unified_diff.h"

namespace {

const check::DiffLabels kLabels{"old", "new"};

// `lines` lines "<prefix><n>\n".
std::string numbered(const char* prefix, int lines) {
  std::string text;
  char number[16];
  for (int i = 0; i < lines; ++i) {
    const int length = std::snprintf(number, sizeof number, "%d\n", i);
    text.append(prefix).append(number, static_cast<std::size_t>(length));
  }
  return text;
}

// Two node files of `lines` lines that differ in every line.
void BM_EveryLineDiffers(benchmark::State& state) {
  const std::string old_text = numbered("old ", static_cast<int>(state.range(0)));
  const std::string new_text = numbered("new ", static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(check::unified_diff(old_text, new_text, kLabels));
  }
}
BENCHMARK(BM_EveryLineDiffers)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'500'000)
    ->Unit(benchmark::kMillisecond);

// 64 MiB of short lines, one of them changed in the middle.
void BM_OneChangeInALargeFile(benchmark::State& state) {
  std::string old_text = numbered("", 8'000'000);
  std::string new_text = old_text;
  new_text[new_text.size() / 2] = 'x';
  for (auto _ : state) {
    benchmark::DoNotOptimize(check::unified_diff(old_text, new_text, kLabels));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(old_text.size() * 2));
}
BENCHMARK(BM_OneChangeInALargeFile)->Unit(benchmark::kMillisecond);

}  // namespace
