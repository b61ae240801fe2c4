#!/usr/bin/env python3
"""A small HTTPS server on the loopback address for the update tests.

Usage: https_server.py CERT KEY ROOT [PORT_FILE]. Serves the files under
ROOT and prints its port on the first line of standard output, once it
listens; with PORT_FILE it writes the port there instead and serves until it
is ended. The first path element picks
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
port_file = sys.argv[4] if len(sys.argv) > 4 else None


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
# A client that refuses the certificate ends its exchange; nothing to report.
server.handle_error = lambda request, address: None
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
# The handshake happens in each request's own thread, so a client that
# stops halfway (one that refuses the certificate) holds up no other.
server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
port = "%d\n" % server.server_address[1]
if port_file:
    with open(port_file + ".part", "w") as f:
        f.write(port)
    os.replace(port_file + ".part", port_file)
    server.serve_forever()
else:
    sys.stdout.write(port)
    sys.stdout.flush()
    # Ends when the test closes our standard input.
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
