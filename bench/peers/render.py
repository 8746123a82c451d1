#!/usr/bin/python3
"""Peer A of the speed comparison: the psapgen job done with PyYAML and Jinja2.

Reads the site data with PyYAML's C-accelerated loader, derives the same
render model (SBC host names, zone domain, addresses without prefix length,
srx1/srx2, Inc) and renders a Jinja2 template once per SBC node into
<cwd>/<client>/<hostname>.yaml, printing the same progress lines.

Usage: render.py -data SITE.yaml -template TEMPLATE.j2
"""
import datetime
import os
import sys

import jinja2
import yaml


def text(value):
    """A scalar of the site data as text; null gives the empty text."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    return str(value)


def without_prefix_length(address):
    return address.split("/", 1)[0]


def derive(site):
    site = site or {}
    labels = site.get("sbc:labels") or {}
    sbc_network = site.get("sbc:network") or []
    srx_network = site.get("srx:network") or []
    for key, entries in (("sbc:network", sbc_network), ("srx:network", srx_network)):
        if len(entries) < 2:
            raise ValueError(f"site data: {key} needs at least 2 entries, it has {len(entries)}")
    name = text(site.get("psap:dns:name"))
    client = text(labels.get("zel:client"))
    zone = client + "." + text(site.get("psap:dns:domain"))
    sbc = []
    for k, pair in enumerate(sbc_network[:2]):
        ip6, ip4 = text(pair.get("ip6")), text(pair.get("ip4"))
        sbc.append({"Idx": k + 1, "Hostname": f"sbc{k}-{name}.{zone}", "Ip6": ip6, "Ip4": ip4,
                    "Ip6Nomask": without_prefix_length(ip6),
                    "Ip4Nomask": without_prefix_length(ip4)})
    srx = []
    for k, pair in enumerate(srx_network[:2]):
        srx.append({"Idx": k + 1, "Hostname": f"srx{k + 1}", "Ip6": text(pair.get("ip6")),
                    "Ip4": text(pair.get("ip4")), "Ip6Nomask": "", "Ip4Nomask": ""})
    return {
        "PsapDnsShortName": name,
        "DnsZoneDomain": zone,
        "SSHKeyName": text(site.get("ssh:key:name")),
        "SSHKeyString": text(site.get("ssh:key:string")),
        "ASN": text(site.get("psap:asn")),
        "Client": client,
        "SbcData": sbc,
        "SbcCurrent": {"Idx": 0, "Hostname": "", "Ip6": "", "Ip4": "", "Ip6Nomask": "",
                       "Ip4Nomask": ""},
        "SrxData": srx,
        "ClusterNetPrefixIp6": text(site.get("cluster:net:prefix:ip6")),
        "Inc": lambda n: n + 1,
    }


_ESCAPES = {"\a": "\\a", "\b": "\\b", "\f": "\\f", "\n": "\\n", "\r": "\\r", "\t": "\\t",
            "\v": "\\v", "\\": "\\\\", '"': '\\"'}


def quoted(value):
    """A double-quoted text with backslash escapes, as printf's %q writes it."""
    out = []
    for ch in str(value):
        if ch in _ESCAPES:
            out.append(_ESCAPES[ch])
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append(f"\\x{ord(ch):02x}")
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def parse_args(argv):
    options = {"data": "", "template": ""}
    i = 0
    while i < len(argv):
        name = argv[i].lstrip("-")
        if "=" in name:
            name, value = name.split("=", 1)
        else:
            i += 1
            value = argv[i] if i < len(argv) else ""
        if name not in options:
            sys.exit(f"unknown option -{name}")
        options[name] = value
        i += 1
    return options


def main(argv):
    options = parse_args(argv)
    with open(options["data"], "rb") as f:
        site = yaml.load(f, Loader=yaml.CSafeLoader)
    with open(options["template"], encoding="utf-8") as f:
        source = f.read()
    env = jinja2.Environment(keep_trailing_newline=True, autoescape=False,
                             undefined=jinja2.StrictUndefined)
    env.filters["q"] = quoted
    template = env.from_string(source)
    psap = derive(site)

    directory = os.path.join(os.getcwd(), psap["Client"])
    now = datetime.datetime.now(datetime.timezone.utc)
    sys.stdout.write(now.strftime("%Y-%m-%d %H:%M:%S") + "\n")
    os.makedirs(directory, exist_ok=True)
    files = []
    for node in psap["SbcData"]:
        path = directory + "/" + node["Hostname"] + ".yaml"
        sys.stdout.write("Create file: " + path + "\n")
        files.append(open(path, "w", encoding="utf-8"))
    for node, out in zip(psap["SbcData"], files):
        out.write(template.render(dict(psap, SbcCurrent=dict(node))))
        out.close()


if __name__ == "__main__":
    main(sys.argv[1:])
