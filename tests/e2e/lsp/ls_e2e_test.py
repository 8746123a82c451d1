"""psapgen-ls end to end: the real server driven by a scripted client.

Each class is one CTest case (see CMakeLists.txt). Expected results are
exact: ranges, texts, codes, statuses.
"""

import os
import pathlib
import resource
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from ls_client import LspClient, encode, span  # noqa: E402

EXAMPLES = pathlib.Path(os.environ.get("PSAPGEN_EXAMPLES", "examples"))
MAX_MESSAGE_BYTES = 8 << 20


class Session(unittest.TestCase):
    """A test with one client, initialized unless `initialize` is False."""

    maxDiff = None
    initialize = True
    capabilities = None
    options = None

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name)
        self.client = LspClient(cwd=self.folder.name)
        self.addCleanup(self.client.stop)
        self.addCleanup(self.folder.cleanup)
        if self.initialize:
            self.result = self.client.initialize(self.capabilities, self.options,
                                                 root=self.root.as_uri())

    def uri(self, name):
        return (self.root / name).as_uri()

    def error_of(self, request_id):
        answer = self.client.response(request_id)
        self.assertIn("error", answer, answer)
        return answer["id"], answer["error"]["code"]


class Lifecycle(Session):
    initialize = False

    def test_initialize_shutdown_exit(self):
        result = self.client.initialize(root=self.root.as_uri())
        self.assertEqual(result, {
            "capabilities": {
                "positionEncoding": "utf-16",
                "textDocumentSync": {"openClose": True, "change": 2},
                "completionProvider": {"triggerCharacters": [".", "$", "\""],
                                       "resolveProvider": False},
                "hoverProvider": True,
                "definitionProvider": True,
                "documentSymbolProvider": True,
            },
            "serverInfo": {"name": "psapgen-ls", "version": result["serverInfo"]["version"]},
        })
        self.assertIsNone(self.client.shutdown())
        self.assertEqual(self.client.exit(), 0)

    def test_utf8_when_offered(self):
        result = self.client.initialize({"general": {"positionEncodings": ["utf-16", "utf-8"]}})
        self.assertEqual(result["capabilities"]["positionEncoding"], "utf-8")

    def test_exit_without_shutdown_is_status_1(self):
        self.client.initialize()
        self.assertEqual(self.client.exit(), 1)

    def test_end_of_input_without_exit(self):
        self.client.initialize()
        self.client.shutdown()
        self.client.end_input()
        self.assertEqual(self.client.wait(), 0)

    def test_end_of_input_without_shutdown_is_status_1(self):
        self.client.send_bytes(b"Content-Length: 10\r\n\r\n{\"js")
        self.client.end_input()
        self.assertEqual(self.client.wait(), 1)


    def test_client_gone_is_status_1_not_a_signal(self):
        # The reading end of the server's output is closed before it answers.
        process = subprocess.Popen([os.environ["PSAPGEN_LS"]], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        process.stdout.close()
        body = b'{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}'
        try:
            process.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
            process.stdin.flush()
        except BrokenPipeError:
            pass
        self.assertEqual(process.wait(timeout=20), 1)
        process.stdin.close()


class ProtocolErrors(Session):

    def test_each_error_code(self):
        client = self.client
        client.send_bytes(b"Content-Length: 9\r\n\r\n{\"id\": 1,")
        answer = client.response(None)
        self.assertEqual(answer["error"]["code"], -32700)
        not_a_request = client.request("textDocument/hover", {})
        client.send({"jsonrpc": "2.0", "id": 50})
        self.assertEqual(self.error_of(50), (50, -32600))
        self.assertEqual(client.response(not_a_request)["error"]["code"], -32602)
        unknown = client.request("textDocument/rename", {})
        self.assertEqual(self.error_of(unknown), (unknown, -32601))
        client.notify("$/cancelRequest", {"id": unknown})  # ignored, no answer
        again = client.request("initialize", {"capabilities": {}})
        self.assertEqual(self.error_of(again), (again, -32600))
        self.assertIsNone(client.shutdown())
        after = client.request("textDocument/hover", {})
        self.assertEqual(self.error_of(after), (after, -32600))
        self.assertEqual(client.exit(), 0)

    def test_before_initialize(self):
        fresh = LspClient()
        self.addCleanup(fresh.stop)
        early = fresh.request("shutdown")
        answer = fresh.response(early)
        self.assertEqual((answer["id"], answer["error"]["code"]), (early, -32002))
        fresh.initialize()
        self.assertIsNone(fresh.shutdown())
        self.assertEqual(fresh.exit(), 0)

    def test_message_past_the_bound_is_refused_and_the_stream_kept(self):
        client = self.client
        head = b'{"jsonrpc":"2.0","id":77,"method":"textDocument/hover","params":{"x":"'
        body = head + b"a" * (MAX_MESSAGE_BYTES + 1 - len(head) - 3) + b'"}}'
        self.assertEqual(len(body), MAX_MESSAGE_BYTES + 1)
        client.send_bytes(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        answer = client.response(77)
        self.assertEqual(answer["error"], {
            "code": -32600,
            "message": "a message of 8388609 bytes was refused: larger than 8 MiB (8388608 bytes)"})
        self.assertIsNone(client.shutdown())  # the next message is read as one
        self.assertEqual(client.exit(), 0)

    def test_broken_header_is_logged_and_skipped(self):
        client = self.client
        client.send_bytes(b"Content-Type: text/plain\r\n\r\n{\"no\":\"length\"}")
        logged = client.notification("window/logMessage")
        self.assertEqual(logged, {
            "type": 1,
            "message": "psapgen-ls: input skipped up to the next Content-Length: missing "
                       "Content-Length"})
        self.assertIsNone(client.shutdown())

    def test_any_bytes_end_in_a_status_not_a_signal(self):
        client = self.client
        client.send_bytes(bytes(range(256)) * 64 + b"\r\n\r\nContent-Length: 3\r\n\r\n[1]")
        self.assertEqual(client.response(None)["error"]["code"], -32600)
        client.end_input()
        self.assertEqual(client.wait(), 1)


class TemplateDiagnostics(Session):

    def test_load_failure_with_its_range_then_fixed_then_closed(self):
        uri = self.uri("sbc.yaml.tmpl")
        # "é" and "😀" are one and two UTF-16 code units.
        self.client.open(uri, "node: {{.SbcCurrent.Hostname}}\nhost: é😀 {{ .Client\n")
        self.assertEqual(self.client.diagnostics(uri, 1), [{
            "range": span(1, 10, 1, 20),
            "severity": 1,
            "source": "psapgen",
            "code": "load",
            "message": "unclosed action",
        }])
        self.client.change(uri, 2, [{"range": span(1, 20, 1, 20), "text": "}}"}])
        self.assertEqual(self.client.diagnostics(uri, 2), [])
        self.client.change(uri, 3, [{"text": "{{nofunc 1}}\n"}])
        self.assertEqual(self.client.diagnostics(uri, 3)[0]["message"],
                         "function \"nofunc\" not defined")
        self.client.close(uri)
        self.assertEqual(self.client.diagnostics(uri), [])

    def test_the_examples_are_clean(self):
        uri = self.uri("sbc.yaml.tmpl")
        self.client.open(uri, (EXAMPLES / "sbc.yaml.tmpl").read_text(), "plaintext")
        self.assertEqual(self.client.diagnostics(uri), [])
        site = self.uri("site.yaml")
        self.client.open(site, (EXAMPLES / "site.yaml").read_text(), "yaml")
        self.assertEqual(self.client.diagnostics(site), [])


class TemplateDiagnosticsInUtf8(Session):
    capabilities = {"general": {"positionEncodings": ["utf-8"]}}

    def test_columns_count_bytes(self):
        uri = self.uri("a.tmpl")
        self.client.open(uri, "host: é😀 {{ .Client\n")
        self.assertEqual(self.client.diagnostics(uri)[0]["range"], span(0, 13, 0, 23))


class SiteDiagnostics(Session):

    def test_decoder_failures_each_on_its_line(self):
        uri = self.uri("site.yaml")
        self.client.open(uri, "psap:asn: 1\n"
                              "sbc:labels:\n"
                              "  zel:app:envoy: maybe\n"
                              "srx:network:\n"
                              "  - ip6: a\n"
                              "    ip6: b\n", "yaml")
        self.assertEqual(self.client.diagnostics(uri), [
            {"range": span(2, 2, 2, 22), "severity": 1, "source": "psapgen", "code": "site-data",
             "message": "cannot unmarshal !!str `maybe` into bool"},
            {"range": span(5, 4, 5, 10), "severity": 1, "source": "psapgen", "code": "site-data",
             "message": "mapping key \"ip6\" already defined at line 5"},
        ])

    def test_short_address_list_on_its_key(self):
        uri = self.uri("site.yaml")
        text = (EXAMPLES / "site.yaml").read_text()
        lines = text.split("\n")
        second = lines.index("  - ip6: fd42:be:10::12/64")
        del lines[second:second + 2]
        self.client.open(uri, "\n".join(lines), "yaml")
        key_line = lines.index("sbc:network:")
        self.assertEqual(self.client.diagnostics(uri), [{
            "range": span(key_line, 0, key_line, 12), "severity": 1, "source": "psapgen",
            "code": "site-data",
            "message": "site data: sbc:network needs at least 2 entries, it has 1"}])

    def test_other_yaml_is_not_checked_until_it_holds_a_key(self):
        uri = self.uri("notes.yaml")
        self.client.open(uri, "name: x\n", "yaml")
        self.client.change(uri, 2, [{"range": span(1, 0, 1, 0), "text": "psap:asn: [1]\n"}])
        self.assertEqual(self.client.diagnostics(uri, 2)[0]["message"],
                         "cannot unmarshal !!seq into string")


class Completion(Session):

    def test_keywords_and_functions_in_an_action(self):
        uri = self.uri("a.tmpl")
        self.client.open(uri, "x: {{ ra}}\n{{ .Client | }}\n")
        items = self.client.completion(uri, 0, 8)
        labels = [item["label"] for item in items]
        self.assertEqual(labels[:10], ["block", "break", "continue", "define", "else", "end",
                                       "if", "range", "template", "with"])
        self.assertEqual(len(labels), 29)
        range_item = items[labels.index("range")]
        self.assertEqual(range_item["kind"], 14)
        self.assertEqual(range_item["textEdit"], {"range": span(0, 6, 0, 8), "newText": "range"})
        self.assertEqual(self.client.completion_labels(uri, 1, 12)[0], "and")
        self.assertEqual(self.client.completion_labels(uri, 0, 2), [])

    def test_site_keys_at_each_level(self):
        uri = self.uri("site.yaml")
        self.client.open(uri, "psap:asn: 1\n\nsbc:labels:\n  zel:client: x\n  \n"
                              "sbc:network:\n  - ip6: a\n    \n", "yaml")
        self.assertNotIn("psap:asn", self.client.completion_labels(uri, 1, 0))
        self.assertEqual(len(self.client.completion_labels(uri, 1, 0)), 6)
        self.assertEqual(len(self.client.completion_labels(uri, 4, 2)), 10)
        self.assertEqual(self.client.completion_labels(uri, 7, 4), ["ip4"])


class Hover(Session):

    def test_built_in_function(self):
        uri = self.uri("a.tmpl")
        self.client.open(uri, "{{ len .SbcData }}")
        self.assertEqual(self.client.hover(uri, 0, 4), {
            "contents": {"kind": "markdown",
                         "value": "```\nlen x\n```\nThe length of a text (in bytes) or of a list."},
            "range": span(0, 3, 0, 6)})
        self.assertIsNone(self.client.hover(uri, 0, 2))

    def test_site_key(self):
        uri = self.uri("site.yaml")
        self.client.open(uri, "sbc:labels:\n  zel:client: x\n", "yaml")
        hover = self.client.hover(uri, 1, 5)
        self.assertEqual(hover["range"], span(1, 2, 1, 12))
        self.assertTrue(hover["contents"]["value"].startswith(
            "**zel:client**: a label in sbc:labels"))


def place_of(text, marker, after=0):
    """The line and UTF-16 character of the first `marker` in `text`, plus
    `after` characters (the texts here are ASCII)."""
    before = text[:text.index(marker) + after]
    return before.count("\n"), len(before) - (before.rfind("\n") + 1)


class TemplateFeatures(Session):
    """What the static checks give a template beside the example site data
    file (site.yaml beside it is the site for values by default)."""

    TEMPLATE = ('{{define "peer"}}{{.Hostname}} {{.Ip6}}{{end}}\n'
                'host: {{.SbcCurrent.Hostname}}\n'
                '{{range .SbcData}}{{template "peer" .}}\n{{end}}\n')

    def setUp(self):
        super().setUp()
        self.site_text = (EXAMPLES / "site.yaml").read_text()
        (self.root / "site.yaml").write_text(self.site_text)
        self.template = self.uri("sbc.yaml.tmpl")
        self.client.open(self.template, self.TEMPLATE)
        self.assertEqual(self.client.diagnostics(self.template, 1), [])

    def site_line(self, prefix):
        return [n for n, line in enumerate(self.site_text.split("\n"))
                if line.startswith(prefix)]

    def test_misspelt_field_with_its_range_and_suggestion(self):
        text = "host: {{.SbcCurrent.IP6}}\n"
        self.client.change(self.template, 2, [{"text": text}])
        self.assertEqual(self.client.diagnostics(self.template, 2), [{
            "range": span(0, 8, 0, 23),
            "severity": 1,
            "source": "psapgen",
            "code": "field",
            "message": "can't evaluate field IP6 in type nodeData",
            "relatedInformation": [{
                "location": {"uri": self.template, "range": span(0, 8, 0, 23)},
                "message": "did you mean Ip6?"}],
        }])

    def test_the_six_node_fields_inside_range(self):
        line, character = place_of(self.TEMPLATE, "{{template")
        self.client.change(self.template, 2, [{"range": span(line, character, line, character),
                                               "text": "{{.}}"}])
        self.client.diagnostics(self.template, 2)
        items = self.client.completion(self.template, line, character + 3)
        self.assertEqual([item["label"] for item in items],
                         ["Idx", "Hostname", "Ip6", "Ip4", "Ip6Nomask", "Ip4Nomask"])
        self.assertEqual(items[2], {
            "label": "Ip6", "kind": 5, "detail": "string",
            "documentation": {"kind": "markdown", "value":
                              "the ip6 of the node's entry in sbc:network or srx:network, "
                              "as written"},
            "textEdit": {"range": span(line, character + 3, line, character + 3),
                         "newText": "Ip6"}})

    def test_completion_in_half_typed_text(self):
        node_fields = ["Idx", "Hostname", "Ip6", "Ip4", "Ip6Nomask", "Ip4Nomask"]
        # Typed at the end of the file: the action, the range and the file
        # are still open.
        end = self.TEMPLATE.count("\n")
        self.client.change(self.template, 2, [{"range": span(end, 0, end, 0),
                                               "text": "{{range .SrxData}}{{.SbcC"}])
        self.client.change(self.template, 3, [{"range": span(end, 18, end, 25),
                                               "text": "{{$.SbcCurrent."}])
        self.assertNotEqual(self.client.diagnostics(self.template, 3), [])
        self.assertEqual(self.client.completion_labels(self.template, end, 33), node_fields)
        # Before later text, in a variable's chain.
        self.client.change(self.template, 4, [{"range": span(1, 0, 1, 0),
                                               "text": "{{$n := .SbcCurrent}}{{$n.\n"}])
        self.assertEqual(self.client.completion_labels(self.template, 1, 26), node_fields)
        # At the start of an action: the keywords, the built-in functions and
        # the variables.
        labels = self.client.completion_labels(self.template, 1, 23)
        self.assertEqual((len(labels), labels[0], labels[-2:]), (31, "block", ["$n", "$"]))
        self.client.change(self.template, 5, [{"range": span(1, 21, 1, 26),
                                               "text": "{{template \""}])
        self.assertEqual(self.client.completion_labels(self.template, 1, 33), ["peer"])

    def test_hover_shows_the_value_for_both_nodes(self):
        line, character = place_of(self.TEMPLATE, ".SbcCurrent.Hostname", 14)
        self.assertEqual(self.client.hover(self.template, line, character), {
            "contents": {"kind": "markdown", "value":
                         "**.Hostname**: string, a field of nodeData\n\n"
                         "the node's host name: sbc0- or sbc1-, psap:dns:name, a dot and "
                         "DnsZoneDomain for an SBC node; srx1 or srx2 for an SRX node\n\n"
                         "Values with site.yaml:\n"
                         "- rendering for sbc0-bern-north.cantonbe.psap.example.ch: "
                         "`sbc0-bern-north.cantonbe.psap.example.ch`\n"
                         "- rendering for sbc1-bern-north.cantonbe.psap.example.ch: "
                         "`sbc1-bern-north.cantonbe.psap.example.ch`"},
            "range": span(line, 19, line, 28)})

    def test_the_site_files_open_text_wins_over_the_file(self):
        site = self.uri("site.yaml")
        self.client.open(site, self.site_text.replace("bern-north", "thun"), "yaml")
        self.assertEqual(self.client.diagnostics(site), [])
        line, character = place_of(self.TEMPLATE, ".SbcCurrent.Hostname", 14)
        value = self.client.hover(self.template, line, character)["contents"]["value"]
        self.assertIn("- rendering for sbc1-thun.cantonbe.psap.example.ch: "
                      "`sbc1-thun.cantonbe.psap.example.ch`", value)

    def test_jump_to_the_define(self):
        line, character = place_of(self.TEMPLATE, '"peer" .', 2)
        self.assertEqual(self.client.definition(self.template, line, character), [
            {"uri": self.template, "range": span(0, 9, 0, 15)}])

    def test_definition_from_a_field_to_its_site_key(self):
        site = self.uri("site.yaml")
        line, character = place_of(self.TEMPLATE, ".SbcCurrent.Hostname", 14)
        (key_line,) = self.site_line("psap:dns:name:")
        self.assertEqual(self.client.definition(self.template, line, character), [
            {"uri": site, "range": span(key_line, 0, key_line, 0)}])
        # A node's address: the pairs of the nodes that the definition may be
        # called with (the first two of both lists).
        line, character = place_of(self.TEMPLATE, ".Ip6", 2)
        pairs = self.site_line("  - ip6:") + self.site_line("    ip6:")
        self.assertEqual(self.client.definition(self.template, line, character),
                         [{"uri": site, "range": span(n, 0, n, 0)} for n in sorted(pairs)])

    def test_document_symbols(self):
        self.assertEqual(self.client.call("textDocument/documentSymbol",
                                          {"textDocument": {"uri": self.template}}), [
            {"name": "peer", "kind": 12, "range": span(0, 0, 0, 46),
             "selectionRange": span(0, 9, 0, 15)}])

    def test_a_site_key_tells_what_it_becomes(self):
        site = self.uri("site.yaml")
        self.client.open(site, self.site_text, "yaml")
        (line,) = self.site_line("psap:asn:")
        value = self.client.hover(site, line, 3)["contents"]["value"]
        self.assertTrue(value.endswith(
            "In the render model:\n- `.ASN` (string): psap:asn, the site's AS number"), value)


class SiteForValuesSetting(Session):
    """psapgen.site chooses the site data file for values, relative to the
    workspace's root."""

    options = {"psapgen": {"site": "sites/thun.yaml"}}

    def test_values_come_from_the_set_file(self):
        (self.root / "sites").mkdir()
        text = (EXAMPLES / "site.yaml").read_text().replace("bern-north", "thun")
        (self.root / "sites" / "thun.yaml").write_text(text)
        template = self.uri("t.tmpl")
        self.client.open(template, "{{.PsapDnsShortName}}")
        hover = self.client.hover(template, 0, 4)["contents"]["value"]
        self.assertTrue(hover.endswith(
            "Values with thun.yaml:\n"
            "- rendering for sbc0-thun.cantonbe.psap.example.ch: `thun`\n"
            "- rendering for sbc1-thun.cantonbe.psap.example.ch: `thun`"), hover)


@unittest.skipIf(os.environ.get("PSAPGEN_SANITIZED") == "1",
                 "the sanitizers' runtime takes more address space than the limit")
class OutOfMemory(unittest.TestCase):
    """Under an address-space limit (ulimit -v) a message that needs more
    memory than is left fails alone; the session goes on."""

    LIMIT_MIB = 16

    def test_the_message_that_met_it_fails_and_the_session_goes_on(self):
        def limited():
            limit = self.LIMIT_MIB << 20
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        client = LspClient(preexec_fn=limited)
        self.addCleanup(client.stop)
        client.initialize()
        line = "host: {{ .SbcCurrent.Hostname }}\n"
        text = line * ((4 << 20) // len(line))
        client.open("file:///srv/big.tmpl", text)
        # Memory runs out while the message's body is read (the user is told)
        # or while it is handled (the client's log is); which, depends on the
        # system's allocator.
        told = client.notification(("window/showMessage", "window/logMessage"))
        self.assertIn(told["message"], [
            "psapgen-ls: a message of %d bytes was dropped: out of memory"
            % len(encode({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {
                "textDocument": {"uri": "file:///srv/big.tmpl", "languageId": "gotmpl",
                                 "version": 1, "text": text}}})),
            "psapgen-ls: a notification was dropped: out of memory"])
        self.assertIsNone(client.shutdown())
        self.assertEqual(client.exit(), 0)


class Options(unittest.TestCase):

    def run_ls(self, *args):
        return subprocess.run([os.environ["PSAPGEN_LS"], *args], capture_output=True,
                              stdin=subprocess.DEVNULL, text=True, timeout=30)

    def test_version_help_and_errors(self):
        version = self.run_ls("--version")
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout, r"^psapgen-ls \(psapgen\) \d+\.\d+\.\d+\n$")
        helped = self.run_ls("--help")
        self.assertEqual(helped.returncode, 0)
        self.assertIn("--version", helped.stdout)
        wrong = self.run_ls("--frobnicate")
        self.assertEqual(wrong.returncode, 2)
        self.assertEqual(wrong.stderr.splitlines()[0].split(": ", 1)[1],
                         "unrecognized option '--frobnicate'")
        self.assertEqual(self.run_ls("stray").returncode, 2)
        self.assertEqual(self.run_ls("--stdio").returncode, 1)  # input ends at once


if __name__ == "__main__":
    unittest.main()
