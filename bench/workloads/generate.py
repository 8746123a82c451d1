#!/usr/bin/env python3
"""Workloads of the speed comparison, each in psapgen's template syntax and
in the two peers' (Jinja2 for render.py, Handlebars for render.js).

  examples   examples/ as it is: small site, small template (start-up bound)
  repeated   the example template repeated to about 50 KB (its sub-template
             defined once), the size of a large real site's template;
             examples/site.yaml
  template   a template of about 5 MB and 200,000 actions (field chains,
             loops, conditionals, printf, sub-templates), examples/site.yaml
  sitedata   a site data file of about 20 MB, mostly keys that the job
             ignores, with anchors, aliases and a merge key; the example
             template
  recursion  a sub-template that calls itself: without end for psapgen
             (which stops it at its nesting limit), to a given depth for
             the peers
  ones       psapgen only: a template of about 25 MB made of nothing but
             the action {{1}}, the densest code a template can ask for
  bounds     psapgen only: small hostile templates that each end at a bound
             of the engine (status 1), and the deepest recursion and the most
             variables that still render (status 0)

Usage: generate.py OUTDIR  (writes OUTDIR/<workload>/...)
"""
import os
import sys

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(REPO, "examples")
PEERS = os.path.join(REPO, "bench", "peers")

TEMPLATE_ACTIONS = 200_000
SITEDATA_BYTES = 20 * 1024 * 1024
ONES_BYTES = 25_000_000
REPEATED_BYTES = 50_000

# One section of the large template, in the three syntaxes. {i} is the
# section's number; every other brace is doubled for str.format.
SECTION = {
    "psapgen": """\
# section {i}: {{{{.SbcCurrent.Hostname}}}} in {{{{.DnsZoneDomain}}}} (asn {{{{.ASN}}}})
{{{{- range $j, $n := .SbcData}}}}
  sbc-{i}-{{{{$j}}}}: {{{{$n.Hostname}}}} {{{{$n.Ip6Nomask}}}} {{{{$n.Ip4Nomask}}}} #{{{{$.Inc $j}}}}
{{{{- end}}}}
{{{{- range .SrxData}}}}
  srx-{i}: {{{{.Hostname}}}} {{{{printf "%s/%04d" .Ip4 .Idx}}}}
{{{{- end}}}}
{{{{- if eq .SbcCurrent.Idx 1}}}}
  role-{i}: primary
{{{{- else}}}}
  role-{i}: secondary
{{{{- end}}}}
{{{{template "node" .SbcCurrent}}}}
  key-{i}: {{{{.SSHKeyName}}}} {{{{len .SSHKeyString}}}}
{{{{- with .ClusterNetPrefixIp6}}}} prefix={{{{.}}}}{{{{end}}}}
""",
    "jinja2": """\
# section {i}: {{{{ SbcCurrent.Hostname }}}} in {{{{ DnsZoneDomain }}}} (asn {{{{ ASN }}}})
{{%- for n in SbcData %}}
  sbc-{i}-{{{{ loop.index0 }}}}: {{{{ n.Hostname }}}} {{{{ n.Ip6Nomask }}}} {{{{ n.Ip4Nomask }}}} #{{{{ Inc(loop.index0) }}}}
{{%- endfor %}}
{{%- for srx in SrxData %}}
  srx-{i}: {{{{ srx.Hostname }}}} {{{{ "%s/%04d"|format(srx.Ip4, srx.Idx) }}}}
{{%- endfor %}}
{{%- if SbcCurrent.Idx == 1 %}}
  role-{i}: primary
{{%- else %}}
  role-{i}: secondary
{{%- endif %}}
{{{{ node(SbcCurrent) }}}}
  key-{i}: {{{{ SSHKeyName }}}} {{{{ SSHKeyString|length }}}}
{{%- if ClusterNetPrefixIp6 %}} prefix={{{{ ClusterNetPrefixIp6 }}}}{{% endif %}}
""",
    "handlebars": """\
# section {i}: {{{{SbcCurrent.Hostname}}}} in {{{{DnsZoneDomain}}}} (asn {{{{ASN}}}})
{{{{~#each SbcData}}}}
  sbc-{i}-{{{{@index}}}}: {{{{Hostname}}}} {{{{Ip6Nomask}}}} {{{{Ip4Nomask}}}} #{{{{Inc @index}}}}
{{{{~/each}}}}
{{{{~#each SrxData}}}}
  srx-{i}: {{{{Hostname}}}} {{{{printf "%s/%04d" Ip4 Idx}}}}
{{{{~/each}}}}
{{{{~#if (eq SbcCurrent.Idx 1)}}}}
  role-{i}: primary
{{{{~else}}}}
  role-{i}: secondary
{{{{~/if}}}}
{{{{> node SbcCurrent}}}}
  key-{i}: {{{{SSHKeyName}}}} {{{{len SSHKeyString}}}}
{{{{~#with ClusterNetPrefixIp6}}}} prefix={{{{this}}}}{{{{/with}}}}
""",
}

# The sub-template that every section calls, defined once at the top.
NODE_DEFINITION = {
    "psapgen": '{{define "node"}}  node: {{.Idx}} {{.Hostname}} {{.Ip6}}{{end -}}\n',
    "jinja2": "{%- macro node(n) %}  node: {{ n.Idx }} {{ n.Hostname }} {{ n.Ip6 }}"
              "{% endmacro -%}\n",
    "handlebars": '{{~#*inline "node"}}  node: {{Idx}} {{Hostname}} {{Ip6}}{{/inline~}}\n',
}

# Recursion: psapgen's runs without end; the peers' stop at a depth that
# replaces @DEPTH@. Each level writes one "x".
RECURSION = {
    "psapgen": '{{define "r"}}x{{template "r" .}}{{end}}{{template "r" .}}\n',
    "jinja2": "{% macro r(n) %}{% if n > 0 %}x{{ r(n - 1) }}{% endif %}{% endmacro %}"
              "{{ r(@DEPTH@) }}\n",
    "handlebars": '{{#*inline "r"}}{{#if (gt n 0)}}x{{> r n=(dec n)}}{{/if}}{{/inline}}'
                  "{{> r n=@DEPTH@}}\n",
}

EXTENSION = {"psapgen": ".tmpl", "jinja2": ".j2", "handlebars": ".hbs"}


def large_templates(actions=None):
    """The large template in each syntax, with about `actions` actions."""
    actions = actions or TEMPLATE_ACTIONS
    per_section = SECTION["psapgen"].format(i=0).count("{{")
    sections = max(1, actions // per_section)
    return {syntax: NODE_DEFINITION[syntax] + "".join(
        SECTION[syntax].format(i=i) for i in range(sections)) for syntax in SECTION}


def _read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def large_site(size=None):
    """About `size` bytes of site data: an inventory that the job ignores
    (two racks in ten aliases of an anchored one), then the keys it reads,
    with the labels merged from an anchored mapping."""
    size = size or SITEDATA_BYTES
    parts = ["# Site data with a large inventory that psapgen does not read.\n",
             "label-defaults: &labels\n  zel:owner: noc\n  zel:stage: prod\n"
             "  zel:app:envoy: true\n  zel:app:frr: yes\n",
             "inventory:\n"]
    total = sum(map(len, parts))
    n = 0
    while total < size:
        if n % 10 in (2, 3):
            entry = f"  rack-{n:07d}: *rack{n - n % 10 + 1}\n"
        else:
            anchor = f" &rack{n}" if n % 10 == 1 else ""
            entry = (f"  rack-{n:07d}:{anchor}\n"
                     f"    location: \"hall {n % 7}, row {n % 31}\"\n"
                     f"    serial: SN-{n:08d}\n"
                     f"    ports: [{n % 48}, {(n + 1) % 48}, {(n + 2) % 48}, {(n + 3) % 48}]\n"
                     f"    power: {{feed-a: {n % 16}A, feed-b: {(n + 5) % 16}A}}\n"
                     "    notes: >-\n"
                     f"      installed {2000 + n % 26}-{1 + n % 12:02d}-{1 + n % 28:02d},\n"
                     "      checked every quarter by the site team\n")
        parts.append(entry)
        total += len(entry)
        n += 1
    parts.append(
        "psap:dns:name: bern-north\n"
        "psap:dns:domain: psap.example.ch\n"
        "psap:asn: 65142\n"
        "ssh:key:name: noc-2026\n"
        "ssh:key:string: ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIKx7mP3pH0d6TqR3VnQ2bXo9yFh1Lw4eZc8sJk2uA5rB"
        " noc@cantonbe\n"
        "cluster:net:prefix:ip6: fd42:be:10::/64\n"
        "sbc:network:\n"
        "  - ip6: fd42:be:10::11/64\n    ip4: 10.42.10.11/24\n"
        "  - ip6: fd42:be:10::12/64\n    ip4: 10.42.10.12/24\n"
        "srx:network:\n"
        "  - ip6: fd42:be:10::1/64\n    ip4: 10.42.10.1/24\n"
        "  - ip6: fd42:be:10::2/64\n    ip4: 10.42.10.2/24\n"
        "sbc:labels:\n"
        "  <<: *labels\n"
        "  zel:client: cantonbe\n"
        "  zel:app:dns: off\n")
    return "".join(parts)


def _write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def example_templates():
    return {"psapgen": _read(os.path.join(EXAMPLES, "sbc.yaml.tmpl")),
            "jinja2": _read(os.path.join(PEERS, "sbc.yaml.j2")),
            "handlebars": _read(os.path.join(PEERS, "sbc.yaml.hbs"))}


def repeated_templates(size=None):
    """The example template in each syntax with everything after its
    sub-template's definition repeated until it holds about `size` bytes."""
    size = size or REPEATED_BYTES
    templates = {}
    for syntax, text in example_templates().items():
        start = text.index("\n# ") + 1  # the first line after the definition
        head, body = text[:start], text[start:]
        templates[syntax] = head + body * max(1, round((size - len(head)) / len(body)))
    return templates


def bounds_templates():
    """{name: (template, expected exit status)} for the bounds workload."""
    walk = ('{{define "s"}}{{with slice . 1}}{{template "s" .}}{{end}}{{end}}'
            '{{template "s" (printf "%100000d" 0)}}done')
    variables = ("".join("{{$v%d := %d}}" % (i, i) for i in range(100000)) +
                 "".join("{{$v%d}}" % i for i in range(100000)))
    return {
        "doubling": ('{{define "d"}}{{template "d" (print . .)}}{{end}}{{template "d" "ab"}}', 1),
        "printf40": ('{{"ab"' + ' | printf "%[1]s%[1]s"' * 40 + "}}", 1),
        "js40": ('{{"\\\\"' + " | js" * 40 + "}}", 1),
        "quote40": ('{{"\\\\"' + ' | printf "%q"' * 40 + "}}", 1),
        "ranges27": ("{{range $.SbcData}}" * 27 + '{{len (printf "%1000000d" 0)}}' +
                     "{{end}}" * 27, 1),
        "slicewalk": (walk, 0),
        "variables": (variables, 0),
        "unclosed": ('{{printf "' + "%[" * 600000 + '"}}', 0),
        # Calls that each hold 330 variables, until the memory budget.
        "callslots": ('{{define "r"}}{{if false}}' +
                      "".join("{{$v%d := 1}}" % i for i in range(330)) +
                      '{{end}}{{template "r" .}}{{end}}{{template "r" .}}', 1),
        # A range over a text of a gigabyte: its error shows the start of it.
        "rangeover": ('{{range (printf "' + "%1000000d" * 1000 + '" ' + "1 " * 1000 + ")}}{{end}}",
                      1),
        # 200000 actions and breaks inside the deepest nesting loads allow.
        "deepactions": ("{{range .SbcData}}" + "{{if 1}}" * 9998 + "{{1}}{{break}}" * 100000 +
                        "{{end}}" * 9998 + "{{end}}", 0),
    }


def generate(outdir):
    """Writes every workload; returns {workload: {"site": path,
    "template": {syntax: path}}}."""
    workloads = {}

    def add(name, site_path, templates):
        paths = {}
        for syntax, text in templates.items():
            paths[syntax] = os.path.join(outdir, name, "template" + EXTENSION[syntax])
            _write(paths[syntax], text)
        workloads[name] = {"site": site_path, "template": paths}

    example_site = os.path.join(EXAMPLES, "site.yaml")
    add("examples", example_site, example_templates())
    add("repeated", example_site, repeated_templates())
    add("template", example_site, large_templates())
    big_site = os.path.join(outdir, "sitedata", "site.yaml")
    _write(big_site, large_site())
    add("sitedata", big_site, example_templates())
    add("recursion", example_site, RECURSION)
    add("ones", example_site, {"psapgen": "{{1}}" * (ONES_BYTES // len("{{1}}"))})
    bounds = {}
    for name, (text, status) in bounds_templates().items():
        path = os.path.join(outdir, "bounds", name + ".tmpl")
        _write(path, text)
        bounds[name] = {"template": path, "status": status}
    workloads["bounds"] = {"site": example_site, "cases": bounds}
    return workloads


def recursion_template(syntax, depth):
    """The peers' recursion template for one depth."""
    return RECURSION[syntax].replace("@DEPTH@", str(depth))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for name, workload in generate(sys.argv[1]).items():
        if "cases" in workload:
            print(name, workload["site"], *(c["template"] for c in workload["cases"].values()))
        else:
            print(name, workload["site"], *workload["template"].values())
