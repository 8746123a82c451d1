// Decoding a large site data file, beside a bare libyaml event loop over the
// same bytes: the document tree and the record decoding should cost little
// on top of the parsing itself.
#include <benchmark/benchmark.h>
#include <yaml.h>

#include <cstdlib>
#include <string>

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

}  // namespace
