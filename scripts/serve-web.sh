#!/usr/bin/env bash
# Serves the web build (build-web/, made by scripts/build-web.sh) on 127.0.0.1 and prints the
# address of the pages: the demo at /, the writing pad at /pad.html.
#   bash scripts/serve-web.sh [PORT]      (default 8018; 0: any free port)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build-web/index.html ] && [ -f build-web/glyphon.wasm ] ||
  { echo "serve-web.sh: build-web has no pages; run scripts/build-web.sh first" >&2; exit 1; }
exec python3 - "${1:-8018}" <<'PY'
import functools, http.server, sys

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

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
