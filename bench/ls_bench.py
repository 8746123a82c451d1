#!/usr/bin/env python3
"""psapgen-ls as an editor sees it: how long after a change to a 50 KB
template its diagnostics arrive, how long a completion takes (of a keyword,
and of a field in text that does not load), how long a hover with a field's
values takes, and how much memory the server holds with ten templates and a
site file open.

Drives the real server over its pipes with the scripted client of the
end-to-end tests; the times include the pipes and the client's own reading,
as an editor's would. Usage:

    bench/ls_bench.py [--runs N] [PSAPGEN_LS]     (default build/src/psapgen-ls)
"""

import argparse
import pathlib
import statistics
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e" / "lsp"))

from ls_client import LspClient, at, span  # noqa: E402

TEMPLATE_BYTES = 50 * 1024
OPEN_TEMPLATES = 10
TARGETS = {"diagnostics": 50.0, "completion": 10.0, "rss": 30.0}  # ms, ms, MiB


def large_template():
    """examples/sbc.yaml.tmpl repeated to 50 KB, each copy with its own
    definition name (a name defined twice does not load)."""
    example = (ROOT / "examples" / "sbc.yaml.tmpl").read_text()
    copies = []
    while sum(len(c) for c in copies) < TEMPLATE_BYTES:
        k = len(copies)
        copies.append(example.replace('"peer"', '"peer%d"' % k))
    return "".join(copies)


def millis(samples):
    ordered = sorted(samples)
    return {"median": statistics.median(ordered) * 1000,
            "p95": ordered[int(0.95 * (len(ordered) - 1))] * 1000,
            "max": ordered[-1] * 1000}


def memory(pid):
    fields = {}
    for line in pathlib.Path("/proc/%d/status" % pid).read_text().splitlines():
        name, _, value = line.partition(":")
        if name in ("VmRSS", "VmHWM"):
            fields[name] = int(value.split()[0]) / 1024  # KiB to MiB
    return fields


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("server", nargs="?", default=str(ROOT / "build" / "src" / "psapgen-ls"))
    options = parser.parse_args()

    text = large_template()
    lines = text.split("\n")
    client = LspClient(options.server)
    try:
        client.initialize()
        uri = "file:///bench/sbc0.yaml.tmpl"
        client.open(uri, text, "plaintext")
        first = client.diagnostics(uri, 1)
        if first:
            raise SystemExit("the benchmark template does not load: %r" % first[0])

        # A change: a blank typed at the end of a line, then taken back.
        changes = []
        version = 1
        for run in range(options.runs):
            version += 1
            line = (run // 2 * 37) % len(lines)
            end = len(lines[line])
            edit = ({"range": span(line, end, line, end), "text": " "} if run % 2 == 0 else
                    {"range": span(line, end, line, end + 1), "text": ""})
            started = time.perf_counter()
            client.change(uri, version, [edit])
            client.diagnostics(uri, version)
            changes.append(time.perf_counter() - started)

        # Completions near the end of the template, whose place is found by
        # reading the text from its start: a keyword typed at a command (the
        # server's own words), and the fields after ".SbcCurrent." typed into
        # the text, which then does not load (the text is analysed with the
        # action closed at the place).
        place = len(lines) - 3
        client.change(uri, version + 1, [{"range": span(place, 0, place, 0),
                                          "text": "{{ pr }}{{ .SbcCurrent."}])
        client.diagnostics(uri, version + 1)
        words, fields = [], []
        for _ in range(options.runs):
            started = time.perf_counter()
            client.call("textDocument/completion", at(uri, place, 5))
            words.append(time.perf_counter() - started)
            started = time.perf_counter()
            offered = client.call("textDocument/completion", at(uri, place, 23))
            fields.append(time.perf_counter() - started)
        if [item["label"] for item in offered][:2] != ["Idx", "Hostname"]:
            raise SystemExit("no fields offered after .SbcCurrent.: %r" % offered)
        client.change(uri, version + 2, [{"range": span(place, 0, place, 23), "text": ""}])
        client.diagnostics(uri, version + 2)

        # Hover on a field near the end, with the values of the example site
        # file, which the client has open.
        site = "file:///bench/site.yaml"
        client.open(site, (ROOT / "examples" / "site.yaml").read_text(), "yaml")
        client.diagnostics(site, 1)
        field_line = max(n for n, line in enumerate(lines) if ".SbcCurrent.Hostname" in line)
        field_at = lines[field_line].index(".SbcCurrent.Hostname") + 14
        client.notify("workspace/didChangeConfiguration",
                      {"settings": {"psapgen": {"site": "/bench/site.yaml"}}})
        client.diagnostics(uri)  # each open document is checked again
        client.diagnostics(site)
        hovers = []
        for _ in range(options.runs):
            started = time.perf_counter()
            shown = client.call("textDocument/hover", at(uri, field_line, field_at))
            hovers.append(time.perf_counter() - started)
        if "sbc1-bern-north" not in shown["contents"]["value"]:
            raise SystemExit("no values in the hover: %r" % shown)

        for k in range(1, OPEN_TEMPLATES):
            other = "file:///bench/sbc%d.yaml.tmpl" % k
            client.open(other, text, "plaintext")
            client.diagnostics(other, 1)
        held = memory(client.process.pid)

        client.shutdown()
        status = client.exit()
    finally:
        client.stop()

    change_ms = millis(changes)
    words_ms = millis(words)
    fields_ms = millis(fields)
    hover_ms = millis(hovers)
    print("psapgen-ls, %d runs each, template of %d bytes" % (options.runs, len(text)))
    print("  diagnostics after a change: median %.2f ms, p95 %.2f ms, max %.2f ms (target %.0f ms)"
          % (change_ms["median"], change_ms["p95"], change_ms["max"], TARGETS["diagnostics"]))
    for name, figures in (("completion of a keyword:   ", words_ms),
                          ("completion of a field:     ", fields_ms)):
        print("  %s median %.2f ms, p95 %.2f ms, max %.2f ms (target %.0f ms)"
              % (name, figures["median"], figures["p95"], figures["max"], TARGETS["completion"]))
    print("  hover with values:          median %.2f ms, p95 %.2f ms, max %.2f ms"
          % (hover_ms["median"], hover_ms["p95"], hover_ms["max"]))
    print("  memory with %d templates and a site file open: resident %.1f MiB, peak %.1f MiB "
          "(target under %.0f MiB)" % (OPEN_TEMPLATES, held["VmRSS"], held["VmHWM"], TARGETS["rss"]))
    met = (change_ms["p95"] < TARGETS["diagnostics"] and words_ms["p95"] < TARGETS["completion"]
           and fields_ms["p95"] < TARGETS["completion"] and held["VmHWM"] < TARGETS["rss"]
           and status == 0)
    print("  all targets met" if met else "  A TARGET WAS MISSED")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
