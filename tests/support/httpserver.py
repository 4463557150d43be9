"""A small HTTP server for the tests, on 127.0.0.1 and a free port.

Usage: httpserver.py CONFIG LOG
CONFIG is a JSON file read again on every request:
  {"routes": {"/path": {"status": 200, "body": "text" | "body_file": "path",
                        "cookie": "name=value", "location": "url", "hang": false}}}
Every request is appended to LOG as one JSON line (path, query, headers).
Prints "PORT <n>" once listening.
"""
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

CONFIG, LOG = sys.argv[1], sys.argv[2]
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.do_GET(self.rfile.read(length).decode("utf-8"))

    def do_GET(self, body=None):
        parts = urlsplit(self.path)
        with lock, open(LOG, "a", encoding="utf-8") as log:
            log.write(json.dumps({"method": self.command, "path": parts.path,
                                  "query": parts.query, "body": body,
                                  "headers": {k: v for k, v in self.headers.items()}}) + "\n")
        with open(CONFIG, encoding="utf-8") as f:
            routes = json.load(f).get("routes", {})
        route = routes.get(parts.path)
        if route is None:
            self.answer(404, b"not found")
            return
        if route.get("hang"):
            time.sleep(60)
            return
        if "body_file" in route:
            with open(route["body_file"], "rb") as f:
                body = f.read()
        else:
            body = route.get("body", "").encode("utf-8")
        self.answer(route.get("status", 200), body, route.get("cookie"), route.get("location"))

    def answer(self, status, body, cookie=None, location=None):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        if cookie:
            self.send_header("Set-Cookie", cookie + "; Path=/")
        if location:
            self.send_header("Location", location)
        self.end_headers()
        self.wfile.write(body)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
