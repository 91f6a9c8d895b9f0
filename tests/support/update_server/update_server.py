#!/usr/bin/env python3
"""Loopback HTTPS update server for the tests.

Generates its own certificate authority with the openssl command line in the
work folder, listens on 127.0.0.1 only (ports chosen by the system) and prints
one JSON line with the ports and certificate files on stdout. It ends when its
stdin closes.

Routes are read from <work>/routes.json on every request, so a test changes
the server's answers by rewriting that file. Every request is appended to
<work>/requests.log as "<listener> <path>".

A route is an object with these optional members:
  status          HTTP status (200)
  body            text body
  body_file       path of a file whose bytes are the body
  content_length  announced length instead of the body's own
  chunked         send the body in chunked transfer coding
  close_after     send only this many body bytes, then drop the connection
  stall_after     send this many body bytes, then go silent for stall_seconds
  stall_seconds   length of the silence (10)
  drip_bytes      send the body in pieces of this size ...
  drip_interval   ... with this many seconds between them
  location        answer with a redirect (status 302 unless given) to this URL
"""

import http.server
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time

WORK = sys.argv[1]
ROUTES = os.path.join(WORK, "routes.json")
LOG = os.path.join(WORK, "requests.log")
LOG_LOCK = threading.Lock()


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca(name):
    key = os.path.join(WORK, name + ".key")
    pem = os.path.join(WORK, name + ".pem")
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-days", "2", "-subj", "/CN=" + name, "-keyout", key, "-out", pem,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return key, pem


def make_leaf(name, ca_key, ca_pem, alt_names):
    key = os.path.join(WORK, name + ".key")
    csr = os.path.join(WORK, name + ".csr")
    pem = os.path.join(WORK, name + ".pem")
    ext = os.path.join(WORK, name + ".ext")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\n")
        f.write("keyUsage=critical,digitalSignature\n")
        f.write("extendedKeyUsage=serverAuth\n")
        f.write("subjectAltName=" + alt_names + "\n")
    openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-subj", "/CN=" + name, "-keyout", key, "-out", csr)
    openssl("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial",
            "-days", "2", "-extfile", ext, "-out", pem)
    return key, pem


def load_routes():
    try:
        with open(ROUTES) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    listener = "https"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with LOG_LOCK, open(LOG, "a") as f:
            f.write(f"{self.listener} {self.path}\n")
        route = load_routes().get(self.path)
        if route is None:
            return self.answer(404, b"<html><body>404 Not Found</body></html>", {})
        if "location" in route:
            self.send_response(route.get("status", 302))
            self.send_header("Location", route["location"])
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            return
        if "body_file" in route:
            with open(route["body_file"], "rb") as f:
                body = f.read()
        else:
            body = route.get("body", "").encode()
        self.answer(route.get("status", 200), body, route)

    def answer(self, status, body, route):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        chunked = route.get("chunked", False)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(route.get("content_length", len(body))))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()

        limit = len(body)
        if "close_after" in route:
            limit = min(limit, route["close_after"])
        if "stall_after" in route:
            limit = min(limit, route["stall_after"])
        piece = route.get("drip_bytes", 8192)
        interval = route.get("drip_interval", 0)
        sent = 0
        while sent < limit:
            part = body[sent:min(limit, sent + piece)]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part) if chunked else part)
            self.wfile.flush()
            sent += len(part)
            if interval and sent < limit:
                time.sleep(interval)
        if "stall_after" in route:
            time.sleep(route.get("stall_seconds", 10))
        if "close_after" in route or "stall_after" in route:
            self.drop()
            return
        if chunked:
            self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()

    def drop(self):
        # Without a TLS close notify, so the client sees a broken transfer.
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class PlainHandler(Handler):
    listener = "http"


class TlsServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, handler, context):
        super().__init__(("127.0.0.1", 0), handler)
        self.context = context

    def finish_request(self, request, client_address):
        # The handshake runs in the request's own thread.
        if self.context is not None:
            try:
                request = self.context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        try:
            super().finish_request(request, client_address)
        except (ssl.SSLError, OSError):
            pass

    def handle_error(self, request, client_address):
        pass


def tls_context(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def main():
    os.makedirs(WORK, exist_ok=True)
    open(LOG, "w").close()
    ca_key, ca_pem = make_ca("test-ca")
    _, other_pem = make_ca("other-ca")
    key, pem = make_leaf("server", ca_key, ca_pem, "IP:127.0.0.1,DNS:localhost")
    wrong_key, wrong_pem = make_leaf("wrong-host", ca_key, ca_pem, "DNS:elsewhere.invalid")

    servers = {
        "port": TlsServer(Handler, tls_context(pem, key)),
        "wrong_host_port": TlsServer(Handler, tls_context(wrong_pem, wrong_key)),
        "plain_port": TlsServer(PlainHandler, None),
    }
    for server in servers.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()

    info = {name: server.server_address[1] for name, server in servers.items()}
    info["ca_file"] = ca_pem
    info["other_ca_file"] = other_pem
    print(json.dumps(info), flush=True)

    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
