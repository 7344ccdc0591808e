#!/usr/bin/env bash
# Makes the development certificate authority, the certificates the local
# test server uses and the development update-signing key. Runs at configure
# time into the build tree; nothing it writes is ever committed.
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"

# The development key that signs update lists: the test server signs with
# the private half, a development build of the client verifies with the public one.
if [ ! -f update-signing.pub ]; then
    openssl genpkey -algorithm ed25519 -out update-signing.key 2>/dev/null
    chmod 600 update-signing.key
    openssl pkey -in update-signing.key -pubout -out update-signing.pub 2>/dev/null
fi

[ -f done.stamp ] && exit 0

days=3650
leaf() { # name ca-prefix subject-alt-names
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$1" 2>/dev/null
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' "$3" > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$2.crt" -CAkey "$2.key" -CAcreateserial -days $days \
        -extfile "$1.ext" -out "$1.crt" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}
ca() { # name subject
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.crt" -days $days \
        -subj "$2" -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

ca devca "/O=Quorvel development/CN=Quorvel Development CA"
leaf server devca "DNS:localhost,IP:127.0.0.1"
leaf otherhost devca "DNS:other.invalid"
ca untrustedca "/O=Somebody else/CN=Untrusted CA"
leaf untrusted untrustedca "DNS:localhost,IP:127.0.0.1"
chmod 600 ./*.key
touch done.stamp
