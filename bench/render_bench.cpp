// Template engine speed: rendering a text-heavy template (several MB, few
// actions) and an action-heavy one (field chains, ranges, printf,
// sub-template calls), loading a 10 MB template, and the cases that once
// took the engine quadratic time or deep recursion: 100000 nested calls,
// 100000 variables, a printf format full of "%[" without "]".
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "tmpl/template.h"
#include "tmpl/value.h"

namespace {

using tmpl::Value;

// Drops everything, counting bytes.
class DiscardSink : public tmpl::Sink {
 public:
  // Never looks at the bytes, so a run with this sink times the engine's own work and not the cost
  // of taking its output.
  base::Status write(std::string_view bytes) override {
    bytes_ += bytes.size();
    return {};
  }
  base::Status flush() override { return {}; }
  std::size_t bytes_ = 0;
};

// Copies everything into a reused buffer, as a buffered file would before
// its system call.
class CopySink : public tmpl::Sink {
 public:
  CopySink() : buffer_(1 << 16) {}
  base::Status write(std::string_view bytes) override {
    // A write larger than the 64 KiB buffer is copied in pieces, each over the one before: 150000
    // bytes go as 65536, 65536 and 18928. Dropping the copied prefix is what ends the loop, and an
    // empty write copies nothing.
    while (!bytes.empty()) {
      std::size_t n = std::min(bytes.size(), buffer_.size());
      std::memcpy(buffer_.data(), bytes.data(), n);
      bytes.remove_prefix(n);
      bytes_ += n;
    }
    return {};
  }
  base::Status flush() override { return {}; }
  std::size_t bytes_ = 0;

 private:
  std::vector<char> buffer_;
};

// The field names are positional: node() must list its values in this same order. The static is
// built on first use and then shared by all nodes.
const tmpl::RecordType& node_type() {
  static const tmpl::RecordType type{
      "nodeData", {"Idx", "Hostname", "Ip6", "Ip4", "Ip6Nomask", "Ip4Nomask"}, {}};
  return type;
}

// The ten names pair by position with the values in model(). Inc accepts one Int and returns it
// plus one, so the action block can print a range index counted from 1.
const tmpl::RecordType& psap_type() {
  static const tmpl::RecordType type{
      "psapData",
      {"PsapDnsShortName", "DnsZoneDomain", "SSHKeyName", "SSHKeyString", "ASN", "Client",
       "SbcData", "SbcCurrent", "SrxData", "ClusterNetPrefixIp6"},
      {tmpl::Method{"Inc",
                    {tmpl::Kind::Int},
                    [](const Value&, std::span<const Value> args) -> base::Result<Value> {
                      return Value::integer(args[0].as_int() + 1);
                    }}}};
  return type;
}

// Takes bare addresses and derives both forms: "fd42::11" becomes Ip6 "fd42::11/64" and Ip6Nomask
// "fd42::11", while IPv4 gets "/24".
Value node(int idx, const std::string& host, const std::string& ip6, const std::string& ip4) {
  return Value::record(node_type(),
                       {Value::integer(idx), Value::text(host), Value::text(ip6 + "/64"),
                        Value::text(ip4 + "/24"), Value::text(ip6), Value::text(ip4)})
      .value();
}

// SbcData must keep exactly two nodes, because kActionsPerBlock counts two passes of the range
// over it. SbcCurrent is the first of them, so each block prints the sbc0 host name.
Value model() {
  Value sbc0 = node(1, "sbc0-bern.cantonbe.psap.example.ch", "fd42::11", "10.42.10.11");
  Value sbc1 = node(2, "sbc1-bern.cantonbe.psap.example.ch", "fd42::12", "10.42.10.12");
  Value srx1 = node(1, "srx1", "fd42::1", "10.42.10.1");
  Value srx2 = node(2, "srx2", "fd42::2", "10.42.10.2");
  return Value::record(
             psap_type(),
             {Value::text("bern"), Value::text("cantonbe.psap.example.ch"), Value::text("noc"),
              Value::text("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5"), Value::text("65142"),
              Value::text("cantonbe"), Value::list({sbc0, sbc1}, "nodeData"), sbc0,
              Value::list({srx1, srx2}, "nodeData"), Value::text("fd42::/64")})
      .value();
}

// About `bytes` of YAML-like text with one action per 64 KB.
std::string text_heavy_template(std::size_t bytes) {
  // This line is 62 bytes, so 1024 of them make 63488 bytes, just under 64 KB, before each action.
  // The inner loop also checks the total, so the result passes the target by less than 100 bytes,
  // which the extra 1024 reserved bytes cover.
  const std::string line = "    - description: static configuration line of the node file\n";
  std::string text;
  text.reserve(bytes + 1024);
  while (text.size() < bytes) {
    for (std::size_t i = 0; i < 1024 && text.size() < bytes; ++i) text += line;
    text += "  host: {{.SbcCurrent.Hostname}}\n";
  }
  return text;
}

// One block of an action-heavy template and the actions it runs: two field
// chains, a range of two passes with two actions each, a printf, a
// sub-template call with two actions inside.
constexpr int kActionsPerBlock = 11;
// The count is 2 chains, 1 range, 2 * 2 actions in its passes, 1 printf, 1 call and 2 actions
// inside it, 11 in all. Changing this text means changing kActionsPerBlock too, or the reported
// item rate is wrong. Inc is called through $ because it belongs to the root record, not to the
// nodes being ranged over.
const char* const kActionBlock =
    "{{.SbcCurrent.Hostname}} {{.Client}} "
    "{{range $i, $e := .SbcData}}{{$e.Ip6Nomask}}:{{$.Inc $i}} {{end}}"
    "{{printf \"%s-%03d\" .Client .SbcCurrent.Idx}} {{template \"peer\" .SbcCurrent}}\n";

// The "peer" definition comes once, ahead of the blocks that call it, so it adds nothing to the
// work per block.
std::string action_heavy_template(int blocks) {
  std::string text = "{{define \"peer\"}}{{.Hostname}}/{{.Ip4}}{{end}}";
  for (int i = 0; i < blocks; ++i) text += kActionBlock;
  return text;
}

// Aborts on a load error, so that no benchmark goes on to time a broken template.
tmpl::Template must_parse(const std::string& text) {
  base::Result<tmpl::Template> loaded = tmpl::parse("bench.tmpl", text);
  if (!loaded) std::abort();
  return std::move(loaded).value();
}

// Loading and model building stay outside the timed loop. Each pass makes a new sink, so its count
// starts at zero; for CopySink, allocating the buffer is timed too.
template <class SinkType>
void render_text_heavy(benchmark::State& state) {
  tmpl::Template loaded = must_parse(text_heavy_template(8u << 20));
  Value data = model();
  std::size_t bytes = 0;
  for (auto _ : state) {
    SinkType sink;
    if (!tmpl::render(loaded, data, sink)) state.SkipWithError("render failed");
    // Counts the bytes written, not the template's size, since each action is replaced by a host
    // name of another length.
    bytes += sink.bytes_;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_RenderTextHeavy_Discard(benchmark::State& state) {
  render_text_heavy<DiscardSink>(state);
}
BENCHMARK(BM_RenderTextHeavy_Discard)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderTextHeavy_Copy(benchmark::State& state) {
  render_text_heavy<CopySink>(state);
}
BENCHMARK(BM_RenderTextHeavy_Copy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The memory-copy speed that text-heavy rendering is measured against.
void BM_MemcpyReference(benchmark::State& state) {
  // The same text as the rendering runs use, but its actions are copied as they stand and all of
  // it arrives in one write.
  std::string text = text_heavy_template(8u << 20);
  std::size_t bytes = 0;
  for (auto _ : state) {
    CopySink sink;
    (void)sink.write(text);
    benchmark::DoNotOptimize(sink.bytes_);
    bytes += sink.bytes_;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MemcpyReference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderActionHeavy(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  tmpl::Template loaded = must_parse(action_heavy_template(blocks));
  Value data = model();
  std::size_t bytes = 0;
  for (auto _ : state) {
    DiscardSink sink;
    if (!tmpl::render(loaded, data, sink)) state.SkipWithError("render failed");
    bytes += sink.bytes_;
  }
  // With the registered argument of 30000 blocks, one iteration counts as 330000 actions.
  state.SetItemsProcessed(state.iterations() * blocks * kActionsPerBlock);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_RenderActionHeavy)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fixed cost of one rendering.
void BM_RenderEmpty(benchmark::State& state) {
  tmpl::Template loaded = must_parse("");
  Value data = model();
  for (auto _ : state) {
    DiscardSink sink;
    if (!tmpl::render(loaded, data, sink)) state.SkipWithError("render failed");
  }
}
BENCHMARK(BM_RenderEmpty)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LoadTextHeavy10MB(benchmark::State& state) {
  std::string text = text_heavy_template(10u << 20);
  // Passing the template to DoNotOptimize keeps the load from being optimized away. The template
  // is destroyed within the iteration, so freeing it is timed as well.
  for (auto _ : state) benchmark::DoNotOptimize(must_parse(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadTextHeavy10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadActionHeavy10MB(benchmark::State& state) {
  std::string block = kActionBlock;
  // The division rounds down: a block of 179 bytes gives 58579 copies, to which the "peer"
  // definition is added.
  std::string text = action_heavy_template(static_cast<int>((10u << 20) / block.size()));
  for (auto _ : state) benchmark::DoNotOptimize(must_parse(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadActionHeavy10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100000 nested sub-template calls, each cutting one byte off a text.
void BM_NestedCalls100000(benchmark::State& state) {
  // The recursion ends because `with` skips its body for an empty text. "xxx" gives calls on
  // "xxx", "xx" and "x", so a text of n bytes makes n calls, matching the item count below.
  tmpl::Template loaded = must_parse(
      "{{define \"s\"}}{{with slice . 1}}{{template \"s\" .}}{{end}}{{end}}{{template \"s\" .}}");
  Value text = Value::text(std::string(100000, 'x'));
  for (auto _ : state) {
    DiscardSink sink;
    if (!tmpl::render(loaded, text, sink)) state.SkipWithError("render failed");
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_NestedCalls100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100000 variables declared, then each read once: loading and rendering.
void BM_Variables100000(benchmark::State& state) {
  std::string text;
  // All declarations come before the first read, so every lookup happens with the full 100000
  // variables in scope.
  for (int i = 0; i < 100000; ++i) {
    text += "{{$v" + std::to_string(i) + " := " + std::to_string(i) + "}}";
  }
  for (int i = 0; i < 100000; ++i) text += "{{$v" + std::to_string(i) + "}}";
  Value data = model();
  for (auto _ : state) {
    // Loaded inside the loop, unlike in the other rendering benchmarks, because resolving the
    // names is part of what is timed.
    tmpl::Template loaded = must_parse(text);
    DiscardSink sink;
    if (!tmpl::render(loaded, data, sink)) state.SkipWithError("render failed");
  }
}
BENCHMARK(BM_Variables100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1.2 MB printf format of "%[" without a closing "]".
void BM_PrintfUnclosedIndexes(benchmark::State& state) {
  std::string text = "{{printf \"";
  for (int i = 0; i < 600000; ++i) text += "%[";
  text += "\"}}";
  // Loaded once, so only the formatting is timed. The malformed format is expected to render
  // without an error, as a failure would mark the run as failed.
  tmpl::Template loaded = must_parse(text);
  Value data = model();
  for (auto _ : state) {
    DiscardSink sink;
    if (!tmpl::render(loaded, data, sink)) state.SkipWithError("render failed");
  }
}
BENCHMARK(BM_PrintfUnclosedIndexes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading 5 MB of the smallest action, {{1}}.
void BM_LoadOneMillionActions(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 1000000; ++i) text += "{{1}}";
  for (auto _ : state) benchmark::DoNotOptimize(must_parse(text));
  // Gives the rate in actions, where the 10 MB loads report bytes.
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_LoadOneMillionActions)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
