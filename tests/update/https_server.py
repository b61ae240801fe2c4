#!/usr/bin/env python3
"""A small HTTPS server on the loopback address for the update tests.

Usage: https_server.py CERT KEY ROOT. Serves the files under ROOT and prints
its port on the first line of standard output. The first path element picks
a behaviour: "moved" answers 302 for everything, "slow" waits 9 seconds before
answering, "stall" sends the headers and then waits 9 seconds; anything else
serves ROOT/<path>. Each request is logged to ROOT/requests.log as
"<path> <Cache-Control header>".
"""
import http.server
import os
import ssl
import sys
import threading
import time

cert, key, root = sys.argv[1:4]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write("%s %s\n" % (self.path, self.headers.get("Cache-Control", "-")))
        parts = self.path.lstrip("/").split("/")
        if parts[0] == "moved":
            self.send_response(302)
            self.send_header("Location", "https://127.0.0.1/elsewhere")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if parts[0] == "slow":
            time.sleep(9)
        path = os.path.join(root, *parts)
        if not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if parts[0] == "stall":
            self.wfile.flush()
            time.sleep(9)
        try:
            self.wfile.write(body)
        except OSError:
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
sys.stdout.write("%d\n" % server.server_address[1])
sys.stdout.flush()
# Ends when the test closes our standard input.
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
