#!/usr/bin/env python3
"""The JSON Schema of the site data file (data/site-data.schema.json).

Editors read a site file with their own YAML parser before they check it
against the schema, and parsers type plain scalars differently: one that
follows YAML 1.1 reads `yes` and `on` as booleans, one that follows YAML 1.2
reads them as text and `007` as the number 7. psapgen itself takes every
scalar of a text field as written. So each case is checked under both
typings, and the schema must give the same verdict under each: accept what
psapgen accepts, and mark what it refuses, or silently leaves empty, at the
key that is wrong. The cases are run through psapgen too (PSAPGEN), and the
schema's keys are compared with the decoder's key tables.

Needs Debian's python3-jsonschema and python3-yaml (make setup installs them).
"""

import json
import os
import pathlib
import re
import subprocess
import tempfile
import unittest

import jsonschema
import yaml

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCHEMA = json.loads((ROOT / "data/site-data.schema.json").read_text())
EXAMPLE = (ROOT / "examples/site.yaml").read_text()
PSAPGEN = os.environ.get("PSAPGEN")

BOOL_TAG = "tag:yaml.org,2002:bool"
INT_TAG = "tag:yaml.org,2002:int"
FLOAT_TAG = "tag:yaml.org,2002:float"
NULL_TAG = "tag:yaml.org,2002:null"
MERGE_TAG = "tag:yaml.org,2002:merge"


class _JsonLikeLoader(yaml.SafeLoader):
    """Delivers what an editor hands to its schema check: JSON values only.

    Mapping keys become text, and !!binary stays its base64 text.
    """

    def construct_mapping(self, node, deep=False):
        mapping = super().construct_mapping(node, deep)
        return {k if isinstance(k, str) else str(k): v for k, v in mapping.items()}


_JsonLikeLoader.add_constructor("tag:yaml.org,2002:binary", yaml.SafeLoader.construct_yaml_str)


class Yaml11Loader(_JsonLikeLoader):
    """YAML 1.1 typing: y/yes/on... are booleans, 007 is an octal number.

    Dates stay text, as JSON has no date type.
    """

    yaml_implicit_resolvers = {
        first: [(tag, rx) for tag, rx in resolvers
                if tag not in ("tag:yaml.org,2002:timestamp", "tag:yaml.org,2002:value")]
        for first, resolvers in yaml.SafeLoader.yaml_implicit_resolvers.items()
    }

    def construct_yaml_bool(self, node):
        return self.construct_scalar(node).lower() in ("y", "yes", "true", "on")


Yaml11Loader.add_implicit_resolver(BOOL_TAG, re.compile(r"^(?:y|Y|n|N)$"), list("yYnN"))
Yaml11Loader.add_constructor(BOOL_TAG, Yaml11Loader.construct_yaml_bool)


class Yaml12Loader(_JsonLikeLoader):
    """YAML 1.2 core typing: only true/false are booleans, 007 is the number 7."""

    yaml_implicit_resolvers = {}

    def construct_bool12(self, node):
        return self.construct_scalar(node) in ("true", "True", "TRUE")

    def construct_int12(self, node):
        text = self.construct_scalar(node)
        if text.startswith("0x"):
            return int(text[2:], 16)
        if text.startswith("0o"):
            return int(text[2:], 8)
        return int(text, 10)

    def construct_float12(self, node):
        text = self.construct_scalar(node).lower()
        return float(text.replace(".inf", "inf").replace(".nan", "nan"))


for _tag, _pattern, _firsts in [
    (BOOL_TAG, r"^(?:true|True|TRUE|false|False|FALSE)$", "tTfF"),
    (NULL_TAG, r"^(?:~|null|Null|NULL|)$", ["~", "n", "N", ""]),
    (INT_TAG, r"^(?:[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+)$", "-+0123456789"),
    (FLOAT_TAG, r"^(?:[-+]?(?:\.[0-9]+|[0-9]+(?:\.[0-9]*)?)(?:[eE][-+]?[0-9]+)?"
     r"|[-+]?\.(?:inf|Inf|INF)|\.(?:nan|NaN|NAN))$", "-+.0123456789"),
    (MERGE_TAG, r"^<<$", "<"),
]:
    Yaml12Loader.add_implicit_resolver(_tag, re.compile(_pattern), list(_firsts))
Yaml12Loader.add_constructor(BOOL_TAG, Yaml12Loader.construct_bool12)
Yaml12Loader.add_constructor(INT_TAG, Yaml12Loader.construct_int12)
Yaml12Loader.add_constructor(FLOAT_TAG, Yaml12Loader.construct_float12)

LOADERS = {"YAML 1.1": Yaml11Loader, "YAML 1.2": Yaml12Loader}

FLAG_WORDS = [
    "true", "True", "TRUE", "false", "False", "FALSE",
    *[f"{q}{w}{q}" for q in ("", '"', "'")
      for w in ("y", "Y", "yes", "Yes", "YES", "on", "On", "ON",
                "n", "N", "no", "No", "NO", "off", "Off", "OFF")],
]


def edit(*replacements):
    """The shipped example with each (old, new) line replacement applied."""
    text = EXAMPLE
    for old, new in zip(replacements[::2], replacements[1::2]):
        assert text.count(old) == 1, f"examples/site.yaml has not exactly one {old!r}"
        text = text.replace(old, new)
    return text


def with_flag_word(word):
    return edit("zel:app:envoy: true", f"zel:app:envoy: {word}")


def add(lines):
    """The shipped example with top-level lines added at its end."""
    return EXAMPLE + lines


SRX_LIST = """srx:network:
  - ip6: fd42:be:10::1/64
    ip4: 10.42.10.1/24
  - ip6: fd42:be:10::2/64
    ip4: 10.42.10.2/24
"""


# Files psapgen decodes and derives a model from: the schema must not mark them.
ACCEPTED = [
    ("the shipped example", EXAMPLE),
    ("an AS number written as 007", edit("psap:asn: 65142", "psap:asn: 007")),
    ("an AS number quoted", edit("psap:asn: 65142", 'psap:asn: "65142"')),
    ("texts written as numbers",
     edit("psap:asn: 65142", "psap:asn: 1e3", "ssh:key:name: noc-2026", "ssh:key:name: 0x1F",
          "zel:owner: noc", "zel:owner: 1_000")),
    ("names written as numbers and flags",
     edit("psap:dns:name: bern-north", "psap:dns:name: 42", "zel:client: cantonbe",
          "zel:client: 007", "psap:dns:domain: psap.example.ch", "psap:dns:domain: on")),
    ("texts that look like flags and dates",
     edit("zel:stage: prod", "zel:stage: yes", "zel:owner: noc", "zel:owner: 2026-12-15")),
    ("null texts and flags",
     edit("psap:asn: 65142", "psap:asn:", "ssh:key:name: noc-2026", "ssh:key:name: ~",
          "zel:app:dns: off", "zel:app:dns: null")),
    ("null labels", edit("sbc:labels:", "sbc:labels: ~\nold:labels:")),
    ("a null address", edit("ip4: 10.42.10.2/24", "ip4: ~")),
    ("three entries", edit(SRX_LIST, SRX_LIST + "  - ip6: fd42:be:10::3/64\n"
                                                "    ip4: 10.42.10.3/24\n")),
    ("a null entry before two pairs", edit("srx:network:\n", "srx:network:\n  - ~\n")),
    ("a list repeated through an alias",
     edit("sbc:network:\n", "sbc:network: &sbcs\n", SRX_LIST, "srx:network: *sbcs\n")),
    ("keys of the operator's own", add("notes: racked in B-07\nsite:contact: noc\n")),
    ("a further label", edit("zel:stage: prod", "zel:stage: prod\n  zel:region: west")),
    ("a further key in an address pair",
     edit("ip4: 10.42.10.1/24", "ip4: 10.42.10.1/24\n    mac: 00:00:5e:00:53:01")),
    ("a pair merged with <<", edit("ip4: 10.42.10.12/24", "<<: *sbc0")),
]


def srx_list(new_list):
    return edit(SRX_LIST, new_list)


# Files psapgen refuses, with the key the schema must mark (as a path from the
# top of the document).
LABEL = ("sbc:labels",)
REFUSED = [
    ("a flag given a number", edit("zel:app:envoy: true", "zel:app:envoy: 1"),
     LABEL + ("zel:app:envoy",)),
    ('a flag given "true" in quotes', edit("zel:app:envoy: true", 'zel:app:envoy: "true"'),
     LABEL + ("zel:app:envoy",)),
    ("a flag given 'false' in quotes", edit("zel:app:msq: false", "zel:app:msq: 'false'"),
     LABEL + ("zel:app:msq",)),
    ("a flag given another word", edit("zel:app:frr: yes", "zel:app:frr: maybe"),
     LABEL + ("zel:app:frr",)),
    ("a flag given a list", edit("zel:app:frr: yes", "zel:app:frr: [yes]"),
     LABEL + ("zel:app:frr",)),
    ("a list of one entry", srx_list("srx:network:\n  - ip6: fd42:be:10::1/64\n"
                                     "    ip4: 10.42.10.1/24\n"), ("srx:network",)),
    ("an empty list", srx_list("srx:network: []\n"), ("srx:network",)),
    ("a null list", srx_list("srx:network: ~\n"), ("srx:network",)),
    ("a list of nulls", srx_list("srx:network: [~, ~]\n"), ("srx:network",)),
    ("no srx:network at all", srx_list(""), ()),
    ("a list given a mapping",
     srx_list("srx:network:\n  ip6: fd42:be:10::1/64\n  ip4: 10.42.10.1/24\n"), ("srx:network",)),
    ("an entry that is a text",
     edit("  - ip6: fd42:be:10::2/64\n    ip4: 10.42.10.2/24\n", "  - fd42:be:10::2/64\n"),
     ("srx:network", 1)),
    ("an address given a list", edit("ip4: 10.42.10.2/24", "ip4: [10.42.10.2/24]"),
     ("srx:network", 1)),
    ("a text given a list", edit("ssh:key:name: noc-2026", "ssh:key:name: [noc, 2026]"),
     ("ssh:key:name",)),
    ("a text given a mapping", edit("psap:asn: 65142", "psap:asn:\n  number: 65142"),
     ("psap:asn",)),
    ("labels given a list", edit("sbc:labels:\n", "sbc:labels: [a, b]\nold:labels:\n"),
     ("sbc:labels",)),
    ("a client with a /", edit("zel:client: cantonbe", "zel:client: canton/be"),
     LABEL + ("zel:client",)),
    ('a client of ".."', edit("zel:client: cantonbe", "zel:client: .."), LABEL + ("zel:client",)),
    ("a short name with a /", edit("psap:dns:name: bern-north", "psap:dns:name: bern/north"),
     ("psap:dns:name",)),
    ("a domain with a NUL byte",
     edit("psap:dns:domain: psap.example.ch", 'psap:dns:domain: "psap\\0.example.ch"'),
     ("psap:dns:domain",)),
    ("a top level that is a list", "- psap:asn: 1\n", ()),
]

# Files psapgen accepts, but with a field that silently stays empty: an address
# left out of a pair, or a key it does not read and ignores. The schema marks
# them.
SILENTLY_EMPTY = [
    ("an address pair without ip4", edit("    ip4: 10.42.10.2/24\n", ""), ("srx:network", 1)),
    ("an address pair without ip6", edit("  - ip6: fd42:be:10::2/64\n    ip4", "  - ip4"),
     ("srx:network", 1)),
    ("an address pair with IP4 for ip4", edit("ip4: 10.42.10.2/24", "IP4: 10.42.10.2/24"),
     ("srx:network", 1)),
    ("a misspelt key", edit("psap:dns:name:", "psap:dns:nmae:"), ("psap:dns:nmae",)),
    ("a key in capitals", add("PSAP:ASN: 65142\n"), ("PSAP:ASN",)),
    ("a key of psapgen's families it does not read", add("sbc:netwrok: []\n"), ("sbc:netwrok",)),
    ("a label at the top level", add("zel:client: cantonbe\n"), ("zel:client",)),
    ("a label in another letter case", edit("zel:owner: noc", "zel:Owner: noc"),
     LABEL + ("zel:Owner",)),
]


def error_paths(text, loader):
    document = yaml.load(text, Loader=loader)
    validator = jsonschema.Draft7Validator(SCHEMA)
    return {tuple(error.absolute_path) for error in validator.iter_errors(document)}


class SiteSchema(unittest.TestCase):
    def test_is_a_valid_draft7_schema(self):
        jsonschema.Draft7Validator.check_schema(SCHEMA)

    def test_accepts_what_psapgen_accepts(self):
        for name, text in ACCEPTED:
            for typing, loader in LOADERS.items():
                with self.subTest(case=name, typing=typing):
                    self.assertEqual(error_paths(text, loader), set())

    def test_accepts_every_flag_word(self):
        for word in FLAG_WORDS:
            text = with_flag_word(word)
            for typing, loader in LOADERS.items():
                with self.subTest(word=word, typing=typing):
                    self.assertEqual(error_paths(text, loader), set())

    def test_marks_the_key_that_is_wrong(self):
        for name, text, path in REFUSED + SILENTLY_EMPTY:
            for typing, loader in LOADERS.items():
                with self.subTest(case=name, typing=typing):
                    self.assertEqual(error_paths(text, loader), {path})


class CasesMatchTheProgram(unittest.TestCase):
    """The cases above are true of psapgen itself: it renders the example
    template from every accepted file and from those with a silently empty
    field, and refuses the others. PSAPGEN names the program (CTest sets it)."""

    def run_psapgen(self, text):
        with tempfile.TemporaryDirectory() as folder:
            site = pathlib.Path(folder, "site.yaml")
            site.write_text(text)
            run = subprocess.run(
                [PSAPGEN, "-data", str(site), "-template", str(ROOT / "examples/sbc.yaml.tmpl")],
                cwd=folder, capture_output=True, timeout=60, check=False)
            return run.returncode

    def setUp(self):
        if not PSAPGEN:
            self.skipTest("PSAPGEN is not set")

    def test_renders_the_accepted_files(self):
        flag_cases = [(word, with_flag_word(word)) for word in FLAG_WORDS]
        for name, text in ACCEPTED + flag_cases + [case[:2] for case in SILENTLY_EMPTY]:
            with self.subTest(case=name):
                self.assertEqual(self.run_psapgen(text), 0)

    def test_refuses_the_refused_files(self):
        for name, text, _ in REFUSED:
            with self.subTest(case=name):
                self.assertEqual(self.run_psapgen(text), 1)

def program_keys():
    """Key -> (record, is a flag) as psapgen's decoder reads them."""
    fields = (ROOT / "src/sitedata/record_fields.h").read_text()
    record_decl = (ROOT / "src/sitedata/site_data.h").read_text()
    flags = set()
    for declaration in re.findall(r"\bbool\s+([^;]+);", record_decl):
        flags.update(re.findall(r"(\w+)\s*(?:=[^,]*)?(?:,|$)", declaration))
    keys = {}
    for record, body in re.findall(r"struct RecordFields<(\w+)> \{(.*?)\n\};", fields, re.S):
        for key, member in re.findall(r'\{"([^"]+)", &\w+::(\w+)\}', body):
            keys[key] = (record, member in flags)
    return keys


class SchemaMatchesTheProgram(unittest.TestCase):
    """The schema lists the keys that the decoder reads, no more and no fewer."""

    def schema_keys(self):
        definitions = SCHEMA["definitions"]
        records = {
            "yamlDataStruct": SCHEMA["properties"],
            "Labels": definitions["labels"]["properties"],
            "AddressPair": definitions["addressPair"]["properties"],
        }
        keys = {}
        for record, properties in records.items():
            for key, schema in properties.items():
                refs = [part.get("$ref") for part in schema.get("allOf", [])]
                keys[key] = (record, "#/definitions/flag" in refs)
        return keys

    def test_same_keys_records_and_flags(self):
        expected = program_keys()
        self.assertGreaterEqual(len(expected), 22, "the decoder's key tables were not found")
        self.assertEqual(self.schema_keys(), expected)

    def test_keys_it_reads_are_not_marked(self):
        marked = {
            "yamlDataStruct": SCHEMA["patternProperties"],
            "Labels": SCHEMA["definitions"]["labels"]["patternProperties"],
        }
        for key, (record, _) in program_keys().items():
            for pattern in marked.get(record, {}):
                self.assertIsNone(re.search(pattern, key), f"{key} matches {pattern}")

if __name__ == "__main__":
    unittest.main(verbosity=2)
