// Decoding a large site data file, beside a bare libyaml event loop over the
// same bytes: the document tree and the record decoding should cost little
// on top of the parsing itself.
//
// Then the worst shapes of a 2 MB file that we know of, each decoded to its
// end (a record or an error): every one should take well under a second.
#include <benchmark/benchmark.h>
#include <yaml.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "sitedata/site_data.h"

namespace {

constexpr std::size_t kTargetBytes = 20 * 1024 * 1024;

// The real keys, with the address lists merging defaults anchored in a
// large ignored inventory of hosts that anchor, alias and merge each other.
// About 20 MB.
std::string large_site_data() {
  std::string yaml;
  yaml.reserve(kTargetBytes + 4096);
  yaml +=
      "%YAML 1.1\n---\n"
      "defaults: &defaults\n"
      "  ip4: 10.0.0.254/24\n"
      "  ip6: fd00:10::fe/64\n"
      "inventory:\n";
  // Every 64th host is anchored; the hosts after it merge it.
  constexpr int kHostsPerAnchor = 64;
  for (int host = 0; yaml.size() < kTargetBytes; ++host) {
    std::string id = std::to_string(host);
    std::string base = std::to_string(host - host % kHostsPerAnchor);
    if (host % kHostsPerAnchor == 0) {
      yaml += "  host" + id + ": &host" + id + "\n";
    } else {
      yaml += "  host" + id + ":\n    <<: *host" + base + "\n    peer: *host" + base + "\n";
    }
    yaml += "    ip6: fd00:10::" + id + "/64\n";
    yaml += "    ip4: 10.1." + std::to_string(host % 256) + ".1/24\n";
    yaml += "    roles: [sbc, srx, \"edge\", 'core', 42, 3.5, true, ~]\n";
    yaml += "    note: \"host number " + id + " in rack\\t7\"\n";
    yaml += "    owner: {team: noc, stage: prod, since: 2021-03-04}\n";
    yaml += "    script: |\n      line one\n      line two\n";
  }
  yaml +=
      "psap:dns:name: psap17\n"
      "psap:dns:domain: example.net\n"
      "psap:asn: 65017\n"
      "ssh:key:name: ops\n"
      "ssh:key:string: ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIL ops@host\n"
      "cluster:net:prefix:ip6: fd00:10::/64\n"
      "sbc:network: &sbc\n"
      "  - {<<: *defaults, ip6: fd00:10::11/64}\n"
      "  - {<<: *host64, ip4: 10.0.0.12/24}\n"
      "srx:network: *sbc\n"
      "sbc:labels:\n"
      "  zel:hostname: sbc\n  zel:component: voice\n  zel:client: acme\n"
      "  zel:owner: noc\n  zel:stage: prod\n  zel:app:envoy: true\n  zel:app:frr: yes\n"
      "  zel:app:msq: false\n  zel:app:rtpengine: on\n  zel:app:kamailio: no\n"
      "  zel:app:dns: 'Y'\n";
  return yaml;
}

const std::string& site_data() {
  static const std::string data = large_site_data();
  return data;
}

void BM_DecodeSiteData(benchmark::State& state) {
  const std::string& data = site_data();
  for (auto _ : state) {
    auto result = sitedata::decode(data);
    if (!result.ok()) {
      state.SkipWithError(result.error().text.c_str());
      return;
    }
    benchmark::DoNotOptimize(result.value().SbcLabels.ZelClient.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_BareLibyamlEvents(benchmark::State& state) {
  const std::string& data = site_data();
  for (auto _ : state) {
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(data.data()),
                                 data.size());
    std::size_t events = 0;
    bool done = false;
    while (!done) {
      yaml_event_t event;
      if (!yaml_parser_parse(&parser, &event)) {
        state.SkipWithError("libyaml failed");
        break;
      }
      done = event.type == YAML_STREAM_END_EVENT;
      ++events;
      yaml_event_delete(&event);
    }
    yaml_parser_delete(&parser);
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

BENCHMARK(BM_BareLibyamlEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSiteData)->Unit(benchmark::kMillisecond);

constexpr std::size_t kHostileBytes = 2 * 1024 * 1024;

// `piece` repeated until `bytes` bytes are filled.
std::string fill(const std::string& piece, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() + piece.size() <= bytes) out += piece;
  return out;
}

std::string nested_flow(std::size_t depth) {
  std::string open(depth, '[');
  std::string close(depth, ']');
  return "other: " + open + fill("a,", kHostileBytes - 2 * depth) + "a" + close + "\n";
}

struct HostileShape {
  const char* name;
  std::function<std::string()> make;
};

const std::vector<HostileShape>& hostile_shapes() {
  static const std::vector<HostileShape> shapes = {
      // The densest tokens at the deepest nesting allowed: the parser's work
      // per token grows with the depth.
      {"NestedFlowAtTheBound", [] { return nested_flow(99); }},
      {"NestedFlowBeyondTheBound", [] { return nested_flow(5000); }},
      // 2 MB of equal keys: a report of 16 MiB and 10^11 failures counted.
      {"EqualKeys", [] { return fill("k: 1\n", kHostileBytes); }},
      // A 1 MB key used as a key through aliases.
      {"AliasedLongKey",
       [] {
         return "x:\n  ? &a " + std::string(kHostileBytes / 2, 'k') + "\n  : 1\n" +
                fill("*a : 1\n", kHostileBytes / 2);
       }},
      // A 1 MB number as a key, merged into every item of a long list.
      {"MergedLongKey",
       [] {
         return "a: &a\n  ? " + std::string(kHostileBytes / 2, '1') + "\n  : 1\nsbc:network: [" +
                fill("{<<: *a}, ", kHostileBytes / 2) + "{<<: *a}]\n";
       }},
      // A small mapping of ten keys, used by alias as every item of a list.
      {"AliasedMappings",
       [] {
         return "a: &a {ip6: x, ip4: y, k0: 0, k1: 1, k2: 2, k3: 3, k4: 4, k5: 5, k6: 6, k7: "
                "7}\nsbc:network: [" +
                fill("*a, ", kHostileBytes) + "*a]\n";
       }},
      // The most address pairs 2 MB can give, in both lists.
      {"EmptyPairsInBothLists",
       [] { return "sbc:network: &l [" + fill("{},", kHostileBytes) + "{}]\nsrx:network: *l\n"; }},
      // One type failure for every three bytes.
      {"TypeFailures", [] { return "sbc:network: [" + fill("1,", kHostileBytes) + "1]\n"; }},
      // %TAG directives, each compared with all before it by the parser.
      {"TagDirectives",
       [] {
         std::string yaml;
         for (int i = 0; yaml.size() < kHostileBytes; ++i) {
           yaml.append("%TAG !t").append(std::to_string(i)).append("! x\n");
         }
         return yaml + "---\n";
       }},
      // Many distinct keys at the top level.
      {"DistinctKeys",
       [] {
         std::string yaml;
         for (int i = 0; yaml.size() < kHostileBytes; ++i) {
           yaml.append("k").append(std::to_string(i)).append(": v\n");
         }
         return yaml;
       }},
  };
  return shapes;
}

void BM_DecodeHostile(benchmark::State& state, const HostileShape* shape) {
  const std::string data = shape->make();
  std::string outcome;
  for (auto _ : state) {
    auto result = sitedata::decode(data);
    benchmark::DoNotOptimize(result.ok());
    if (outcome.empty()) outcome = result.ok() ? "decoded" : result.error().text.substr(0, 60);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
  state.SetLabel(outcome.substr(0, outcome.find('\n')));
}

const bool kHostileRegistered = [] {
  for (const HostileShape& shape : hostile_shapes()) {
    benchmark::RegisterBenchmark((std::string("BM_DecodeHostile/") + shape.name).c_str(),
                                 BM_DecodeHostile, &shape)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
