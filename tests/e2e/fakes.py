"""Loopback stand-ins for the services Quorvane talks to, built on the standard library only.

Each fake listens on 127.0.0.1 on a port of its own choosing, serves from a thread and records
every request it got. Stop them with `close()` or use them as context managers.
"""

import http.server
import json
import os
import pathlib
import socket
import threading
import time
import urllib.parse


class Request:
    def __init__(self, method, path, headers, body):
        self.method = method
        self.path = path
        self.headers = headers
        self.body = body

    def json(self):
        return json.loads(self.body or b"null")

    def __repr__(self):
        return f"{self.method} {self.path}"


class Gate:
    """A reply held until `release()`. It has no time limit of its own: how long a scenario takes
    to reach its release is what a loaded machine stretches, and a reply that gave up early
    would end the stream half-way. The fake that holds it opens it when it closes, so no server
    thread outlives its scenario; `wait()` then says False and the reply stops there."""

    def __init__(self, held=False):
        self._open = threading.Event()
        self._closed = False
        if not held:
            self._open.set()

    def hold(self):
        self._open.clear()

    def release(self):
        self._open.set()

    def is_held(self):
        return not self._open.is_set()

    def close(self):
        self._closed = True
        self._open.set()

    def wait(self):
        self._open.wait()
        return not self._closed


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class FakeService:
    """A loopback HTTP server whose `handle(request)` returns (status, headers, body) or a
    generator of byte chunks for a streamed body (see FakeModel)."""

    def __init__(self):
        self.requests = []
        self._lock = threading.Lock()
        fake = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _serve(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                request = Request(self.command, self.path, dict(self.headers), body)
                with fake._lock:
                    fake.requests.append(request)
                status, headers, payload = fake.handle(request)
                self.send_response(status)
                for name, value in headers.items():
                    self.send_header(name, value)
                if isinstance(payload, (bytes, str)):
                    data = payload.encode() if isinstance(payload, str) else payload
                    self.send_header("Content-Length", str(len(data)))
                    self.end_headers()
                    self.wfile.write(data)
                    return
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                try:
                    for chunk in payload:
                        data = chunk.encode() if isinstance(chunk, str) else chunk
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
                        self.wfile.flush()
                    self.wfile.write(b"0\r\n\r\n")
                except (BrokenPipeError, ConnectionResetError):
                    pass

            do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = _serve

        self._server = _Server(("127.0.0.1", 0), Handler)
        self.port = self._server.server_address[1]
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}"

    def handle(self, request):
        return 404, {"Content-Type": "application/json"}, json.dumps({"message": "Not Found"})

    def requests_to(self, method, path_prefix):
        with self._lock:
            return [r for r in self.requests if r.method == method and r.path.startswith(path_prefix)]

    def close(self):
        # Held replies end first: shutdown() waits for no handler, but the scenario's next
        # fakes and the program should see no half-open stream linger.
        for value in list(vars(self).values()):
            if isinstance(value, Gate):
                value.close()
        self._server.shutdown()
        self._server.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def _json_reply(value, status=200):
    return status, {"Content-Type": "application/json"}, json.dumps(value)


class FakeGitHub(FakeService):
    """The GitHub REST API for a few repositories. `files[(owner, repo)]` maps paths to file
    texts; everything not described answers 404 as GitHub does. Pass its `url` to the program as
    QV_GITHUB_API_URL. Add routes with `route(method, path, status, json_value)`."""

    def __init__(self, login="octo", files=None):
        self.login = login
        self.files = files or {}
        self.routes = {}
        self.commits = []
        super().__init__()

    def route(self, method, path, status, value):
        self.routes[(method, path)] = (status, value)

    def handle(self, request):
        parsed = urllib.parse.urlsplit(request.path)
        path = parsed.path
        if (request.method, path) in self.routes:
            status, value = self.routes[(request.method, path)]
            return _json_reply(value, status)
        if path == "/user":
            return _json_reply({"login": self.login, "id": 1})
        if path.startswith("/user/repos"):
            return _json_reply([{"name": r, "full_name": f"{o}/{r}", "owner": {"login": o},
                                 "default_branch": "main", "private": False}
                                for (o, r) in self.files])
        parts = path.split("/")
        # /repos/{owner}/{repo}/...
        if len(parts) >= 4 and parts[1] == "repos":
            owner, repo = parts[2], parts[3]
            tree = self.files.get((owner, repo))
            if tree is None:
                return super().handle(request)
            rest = parts[4:]
            if not rest:
                return _json_reply({"name": repo, "full_name": f"{owner}/{repo}",
                                    "default_branch": "main", "owner": {"login": owner}})
            if rest[0] == "commits":
                return _json_reply(self.commits)
            if rest[0] == "contents":
                file_path = urllib.parse.unquote("/".join(rest[1:]))
                if request.method == "GET":
                    if file_path in tree:
                        import base64
                        text = tree[file_path].encode()
                        return _json_reply({"type": "file", "path": file_path, "sha": "0" * 40,
                                            "encoding": "base64", "size": len(text),
                                            "content": base64.b64encode(text).decode()})
                    listing = [{"type": "file", "name": p.split("/")[-1], "path": p,
                                "sha": "0" * 40, "size": len(t)}
                               for p, t in tree.items()
                               if p.rsplit("/", 1)[0] == file_path or ("/" not in p and not file_path)]
                    if listing:
                        return _json_reply(listing)
                if request.method == "PUT":
                    import base64
                    body = request.json()
                    tree[file_path] = base64.b64decode(body.get("content", "")).decode()
                    sha = f"{len(self.requests):040x}"
                    return _json_reply({"content": {"path": file_path, "sha": sha},
                                        "commit": {"sha": sha}}, 201)
        return super().handle(request)


class FakeModel(FakeService):
    """An OpenAI-compatible model server that streams scripted replies, standing in for the
    custom provider: settings "providerID": "custom", "customBaseURL": model.base_url, and the key
    stored with `qv_e2e.store_secret("apikey.custom", ...)`.

    `replies` is a list of items answered in order, one per request: a text, or
    `FakeModel.tool(name, **arguments)`. When the list runs out the model answers "Done.".
    `hold(preface)` makes the next replies stop after a first chunk (carrying `preface` as
    streamed text, so the agent shows as working) until `release()`."""

    @staticmethod
    def tool(tool_name, **arguments):
        return {"tool": tool_name, "arguments": arguments}

    def __init__(self, replies=None):
        self.replies = list(replies or [])
        self._gate = Gate()
        self._preface = ""
        self.streaming = threading.Event()
        super().__init__()

    @property
    def base_url(self):
        return self.url + "/v1"

    def hold(self, preface="Looking at the site."):
        self._preface = preface
        self._gate.hold()

    def release(self):
        self._gate.release()

    def _next(self):
        with self._lock:
            return self.replies.pop(0) if self.replies else "Done."

    def handle(self, request):
        if not request.path.endswith("/chat/completions"):
            return super().handle(request)
        reply = self._next()
        return 200, {"Content-Type": "text/event-stream"}, self._stream(reply)

    def _stream(self, reply):
        def event(value):
            return "data: " + json.dumps(value) + "\n\n"

        base = {"id": "chatcmpl-1", "object": "chat.completion.chunk", "model": "fake"}
        held = self._gate.is_held()
        first = self._preface if held else ""
        yield event({**base, "choices": [{"index": 0, "delta": {"role": "assistant",
                                                                  "content": first}}]})
        self.streaming.set()
        if not self._gate.wait():
            return
        if isinstance(reply, dict) and "tool" in reply:
            call = {"index": 0, "id": f"call_{int(time.monotonic() * 1000)}", "type": "function",
                    "function": {"name": reply["tool"], "arguments": json.dumps(reply["arguments"])}}
            yield event({**base, "choices": [{"index": 0, "delta": {"tool_calls": [call]}}]})
            yield event({**base, "choices": [{"index": 0, "delta": {}, "finish_reason": "tool_calls"}]})
        else:
            yield event({**base, "choices": [{"index": 0, "delta": {"content": str(reply)}}]})
            yield event({**base, "choices": [{"index": 0, "delta": {}, "finish_reason": "stop"}]})
        yield event({**base, "choices": [], "usage": {"prompt_tokens": 10, "completion_tokens": 5}})
        yield "data: [DONE]\n\n"


class FakeRuntime(FakeService):
    """A local model runtime (as Ollama or a llama.cpp server): lists `models` at GET /v1/models
    and answers each chat request, unstreamed, with the next of `replies` ("Done." when they run
    out). Name its `address` to the program in QV_ONDEVICE_CANDIDATES."""

    def __init__(self, replies=None, models=("fake-local",)):
        self.replies = list(replies or [])
        self.models = list(models)
        super().__init__()

    @property
    def address(self):
        return f"127.0.0.1:{self.port}"

    def handle(self, request):
        path = urllib.parse.urlsplit(request.path).path
        if request.method == "GET" and path == "/v1/models":
            return _json_reply({"object": "list",
                                "data": [{"id": m, "object": "model"} for m in self.models]})
        if request.method == "POST" and path == "/v1/chat/completions":
            with self._lock:
                reply = self.replies.pop(0) if self.replies else "Done."
            return _json_reply({"object": "chat.completion", "model": self.models[0],
                                "choices": [{"index": 0, "finish_reason": "stop",
                                             "message": {"role": "assistant", "content": reply}}]})
        return super().handle(request)


class FakeFeed(FakeService):
    """The update feed: a JSON document at /feed.json. Set `release` to a dict with "version",
    "url", "notes" and "sha256", or None for a feed that names this very version."""

    def __init__(self, release=None, current_version="0.1.0"):
        self.release = release
        self.current_version = current_version
        super().__init__()

    @property
    def feed_url(self):
        return self.url + "/feed.json"

    def handle(self, request):
        if urllib.parse.urlsplit(request.path).path != "/feed.json":
            return super().handle(request)
        value = self.release or {"version": self.current_version, "url": "", "notes": "",
                                 "sha256": ""}
        return _json_reply(value)


class BridgeClient:
    """An outside agent on the same machine: reads the bridge's token and port from the data
    folder and sends one request per connection."""

    def __init__(self, folder=None, timeout=120):
        self.folder = pathlib.Path(folder or pathlib.Path(os.environ["XDG_DATA_HOME"]) / "Quorvane")
        self.timeout = timeout

    def ready(self):
        return (self.folder / "bridge.token").exists() and (self.folder / "bridge.port").exists()

    def request(self, value):
        token = (self.folder / "bridge.token").read_text().strip()
        port = int((self.folder / "bridge.port").read_text().strip())
        with socket.create_connection(("127.0.0.1", port), timeout=self.timeout) as connection:
            reader = connection.makefile("rb")
            connection.sendall(f"AUTH {token}\n".encode())
            answer = reader.readline().decode().strip()
            if answer != "OK":
                raise AssertionError(f"the bridge refused the token: {answer!r}")
            connection.sendall((json.dumps(value) + "\n").encode())
            line = reader.readline()
            return json.loads(line) if line else None

    def ping(self):
        return self.request({"op": "ping"})

    def sites(self):
        return self.request({"op": "sites"})

    def use(self, site, prompt, model=None, approve=False):
        """Makes a site active and runs the agent headless; blocks until the run ends."""
        value = {"op": "use", "site": site, "prompt": prompt, "approve": approve}
        if model:
            value["model"] = model
        return self.request(value)

    def use_in_background(self, site, prompt, **options):
        """Starts `use` on a thread; the returned dict gets the key "reply" when it ends."""
        outcome = {}

        def run():
            try:
                outcome["reply"] = self.use(site, prompt, **options)
            except Exception as error:  # reported by the scenario that waits for it
                outcome["error"] = error

        thread = threading.Thread(target=run, daemon=True)
        thread.start()
        outcome["thread"] = thread
        return outcome
