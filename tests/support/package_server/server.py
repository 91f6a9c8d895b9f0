#!/usr/bin/env python3
"""Loopback HTTPS server for package-download tests.

Serves files below --root. A rules file <root>/_rules.json may script answers
per request path: a list consumed one entry per request, each entry either
{"status": N} or {"redirect": "URL"}. Every request path is appended to
<root>/_requests.log. The chosen port is written to --port-file.
"""
import argparse
import http.server
import json
import os
import ssl
import threading


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--plain", action="store_true", help="serve plain HTTP")
    ap.add_argument("--port-file", required=True)
    args = ap.parse_args()
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def do_GET(self):
            path = self.path.split("?", 1)[0]
            with lock:
                with open(os.path.join(args.root, "_requests.log"), "a") as log:
                    log.write(path + "\n")
                rules_path = os.path.join(args.root, "_rules.json")
                action = None
                if os.path.exists(rules_path):
                    with open(rules_path) as f:
                        rules = json.load(f)
                    queue = rules.get(path) or []
                    if queue:
                        action = queue.pop(0)
                        rules[path] = queue
                        with open(rules_path + ".tmp", "w") as f:
                            json.dump(rules, f)
                        os.replace(rules_path + ".tmp", rules_path)
            if action and "redirect" in action:
                self.send_response(302)
                self.send_header("Location", action["redirect"])
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if action and "status" in action:
                body = b"scripted"
                self.send_response(action["status"])
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
            local = os.path.normpath(os.path.join(args.root, path.lstrip("/")))
            if not local.startswith(os.path.abspath(args.root)) or not os.path.isfile(local):
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            with open(local, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    args.root = os.path.abspath(args.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if not args.plain:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(args.port_file + ".tmp", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
