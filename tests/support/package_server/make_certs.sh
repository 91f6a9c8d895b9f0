#!/bin/sh
# Test CA, a server certificate for 127.0.0.1/localhost signed by it, one for
# another host name, and a second CA that signed nothing the server uses.
set -eu
out="$1"
mkdir -p "$out"
cd "$out"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -subj "/CN=tlg test CA" 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -keyout other_ca.key -out other_ca.pem -days 3650 -subj "/CN=other CA" 2>/dev/null
make_leaf() {
  name="$1"; san="$2"
  openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=$name" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" > "$name.ext"
  openssl x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$name.pem" -days 3650 \
    -extfile "$name.ext" 2>/dev/null
}
make_leaf server "IP:127.0.0.1,DNS:localhost"
make_leaf wrong_host "DNS:packages.example.invalid"
