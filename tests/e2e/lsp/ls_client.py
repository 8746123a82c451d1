"""A scripted Language Server Protocol client that drives the real psapgen-ls.

It starts the server as a child process, frames and sends messages, and
reads the server's messages on a thread of its own, so that a test can wait
for an answer or a notification with a timeout instead of sleeping. Only
Python's standard library is used.
"""

import json
import os
import queue
import subprocess
import threading
import time

# Long enough for a slow machine; a test that waits this long has failed.
TIMEOUT = 20.0


def frame(body: bytes) -> bytes:
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def encode(message) -> bytes:
    return json.dumps(message, ensure_ascii=False).encode("utf-8")


class ProtocolError(AssertionError):
    pass


class LspClient:
    """One session with a psapgen-ls process."""

    def __init__(self, binary=None, args=(), cwd=None, preexec_fn=None):
        binary = binary or os.environ["PSAPGEN_LS"]
        self.process = subprocess.Popen(
            [binary, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, cwd=cwd, preexec_fn=preexec_fn)
        self._incoming = queue.Queue()
        self._next_id = 1
        self.notifications = []  # every notification read so far, in order
        self._pending = {}  # answers read while waiting for another one
        threading.Thread(target=self._read, daemon=True).start()

    # Reading -----------------------------------------------------------

    def _read(self):
        stream = self.process.stdout
        while True:
            length = None
            while True:
                line = stream.readline()
                if not line:
                    self._incoming.put(None)
                    return
                line = line.rstrip(b"\r\n")
                if not line:
                    break
                name, _, value = line.partition(b":")
                if name.strip().lower() == b"content-length":
                    length = int(value.strip())
            body = stream.read(length)
            self._incoming.put(json.loads(body.decode("utf-8")))

    def _take(self, deadline):
        """The next message read, or None at the end of the server's output."""
        left = deadline - time.monotonic()
        if left <= 0:
            raise ProtocolError("no message from psapgen-ls in time")
        try:
            message = self._incoming.get(timeout=left)
        except queue.Empty:
            raise ProtocolError("no message from psapgen-ls in time") from None
        if message is not None and "id" not in message:
            self.notifications.append(message)
        return message

    def response(self, request_id, timeout=TIMEOUT):
        """The answer to request `request_id`, with its error if it has one."""
        if request_id in self._pending:
            return self._pending.pop(request_id)
        deadline = time.monotonic() + timeout
        while True:
            message = self._take(deadline)
            if message is None:
                raise ProtocolError("psapgen-ls ended before answering %r" % (request_id,))
            if "id" in message:
                if message["id"] == request_id:
                    return message
                self._pending[message["id"]] = message

    def notification(self, method, matches=lambda params: True, timeout=TIMEOUT):
        """The first notification of `method` (or of one of the methods of a
        tuple) whose params `matches`, among those read so far and those still
        to come; it is taken off the list."""
        methods = method if isinstance(method, tuple) else (method,)
        deadline = time.monotonic() + timeout
        seen = 0
        while True:
            for index in range(seen, len(self.notifications)):
                message = self.notifications[index]
                if message.get("method") in methods and matches(message.get("params")):
                    del self.notifications[index]
                    return message["params"]
            seen = len(self.notifications)
            message = self._take(deadline)
            if message is None:
                raise ProtocolError("psapgen-ls ended before sending %s" % (method,))
            if "id" in message:
                self._pending[message["id"]] = message

    def diagnostics(self, uri, version=None):
        """The next diagnostics published for `uri` (of `version` when given)."""
        def matches(params):
            return params["uri"] == uri and (version is None or params.get("version") == version)
        return self.notification("textDocument/publishDiagnostics", matches)["diagnostics"]

    # Writing -----------------------------------------------------------

    def send_bytes(self, data: bytes):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def send(self, message):
        self.send_bytes(frame(encode(message)))

    def notify(self, method, params=None):
        message = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)

    def request(self, method, params=None):
        """Sends a request and returns its id."""
        request_id = self._next_id
        self._next_id += 1
        message = {"jsonrpc": "2.0", "id": request_id, "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)
        return request_id

    def call(self, method, params=None):
        """Sends a request and returns its result; fails on an error."""
        answer = self.response(self.request(method, params))
        if "error" in answer:
            raise ProtocolError("%s failed: %r" % (method, answer["error"]))
        return answer["result"]

    # The session's steps -----------------------------------------------

    def initialize(self, capabilities=None, options=None, root=None):
        params = {"processId": os.getpid(), "capabilities": capabilities or {},
                  "rootUri": root}
        if options is not None:
            params["initializationOptions"] = options
        result = self.call("initialize", params)
        self.notify("initialized", {})
        return result

    def open(self, uri, text, language="gotmpl", version=1):
        self.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": language, "version": version, "text": text}})

    def change(self, uri, version, changes):
        self.notify("textDocument/didChange", {
            "textDocument": {"uri": uri, "version": version}, "contentChanges": changes})

    def close(self, uri):
        self.notify("textDocument/didClose", {"textDocument": {"uri": uri}})

    def completion_labels(self, uri, line, character):
        result = self.call("textDocument/completion", at(uri, line, character))
        items = result["items"] if isinstance(result, dict) else result
        return [item["label"] for item in items]

    def completion(self, uri, line, character):
        return self.call("textDocument/completion", at(uri, line, character))

    def hover(self, uri, line, character):
        return self.call("textDocument/hover", at(uri, line, character))

    def definition(self, uri, line, character):
        return self.call("textDocument/definition", at(uri, line, character))

    def shutdown(self):
        return self.call("shutdown")

    def exit(self, timeout=TIMEOUT):
        """Sends exit and returns the server's exit status."""
        self.notify("exit")
        return self.wait(timeout)

    def wait(self, timeout=TIMEOUT):
        """The exit status once the server has ended (a signal gives -N)."""
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise ProtocolError("psapgen-ls did not end") from None
        return status

    def end_input(self):
        self.process.stdin.close()

    def stop(self):
        """Ends the process whatever state it is in (for test clean-up)."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for stream in (self.process.stdin, self.process.stdout):
            try:
                stream.close()
            except (OSError, ValueError):
                pass


def at(uri, line, character):
    return {"textDocument": {"uri": uri}, "position": {"line": line, "character": character}}


def position(line, character):
    return {"line": line, "character": character}


def span(line1, character1, line2, character2):
    return {"start": position(line1, character1), "end": position(line2, character2)}
