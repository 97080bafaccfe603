#!/usr/bin/env bash
# Serves the web build (build-web/, made by scripts/build-web.sh) on 127.0.0.1 and prints the
# address of the pages: the demo at /, the writing pad at /pad.html.
#   bash scripts/serve-web.sh [PORT [LOG]]
# PORT: 8018 by default, 0 for any free port. LOG: a file that gets one line per file served,
# "PATH BYTES" (what a page load fetched, for the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build-web/index.html ] && [ -f build-web/glyphon.wasm ] ||
  { echo "serve-web.sh: build-web has no pages; run scripts/build-web.sh first" >&2; exit 1; }
exec python3 - "${1:-8018}" "${2:-}" <<'PY'
import functools, http.server, sys, threading

log_path = sys.argv[2]
log_lock = threading.Lock()


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def copyfile(self, source, destination):
        sent = 0
        while block := source.read(65536):
            destination.write(block)
            sent += len(block)
        if log_path:
            with log_lock, open(log_path, "a") as log:
                log.write(f"{self.path} {sent}\n")

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", int(sys.argv[1])), functools.partial(Handler, directory="build-web"))
print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
