#!/usr/bin/env python3
"""The update server of the updater tests: serves a folder on 127.0.0.1 at a free port, which it
prints as its first line. Query switches on any file:
  status=N   answer N with a short body
  cut=N      announce the whole length, send N bytes, close
  stall=1    send half the file, then nothing for up to 20 s, then close
  slow=N     send the file in N chunks with a short pause between them
A second argument ("slow=8", say) applies its switch to every request.
Ends by itself after 120 s, or when its standard input closes.
"""
import http.server
import os
import sys
import threading
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(self.server.defaults))
        query.update(urllib.parse.parse_qsl(url.query))
        name = os.path.basename(urllib.parse.unquote(url.path))
        path = os.path.join(self.server.folder, name)
        if "status" in query:
            body = b"no"
            self.send_response(int(query["status"]))
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        if "cut" in query:
            self.wfile.write(data[: int(query["cut"])])
            self.wfile.flush()
            self.close_connection = True
            return
        if "stall" in query:
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and not self.server.stopping.is_set():
                self.server.stopping.wait(0.2)
            self.close_connection = True
            return
        chunks = int(query.get("slow", "1"))
        step = max(1, len(data) // chunks)
        for i in range(0, len(data), step):
            self.wfile.write(data[i : i + step])
            self.wfile.flush()
            if chunks > 1:
                time.sleep(0.05)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.folder = sys.argv[1]
    server.defaults = sys.argv[2] if len(sys.argv) > 2 else ""
    server.stopping = threading.Event()
    print(server.server_address[1], flush=True)

    def watch():
        sys.stdin.read()
        server.stopping.set()
        server.shutdown()

    threading.Thread(target=watch, daemon=True).start()
    threading.Timer(120, server.shutdown).start()
    # Looks for the shutdown every 20 ms instead of every half second: the tests wait for the end.
    server.serve_forever(poll_interval=0.02)
    os._exit(0)


if __name__ == "__main__":
    main()
