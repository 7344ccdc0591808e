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
# The demo server's key pairs for its users who have keys from the start, made
# once per build tree (RSA-4096 takes seconds each), so that its start is
# quick and those users' keys stay the same from one start to the next.
for login in alice carol dmitry elena; do
    [ -f "demo-$login.key" ] || openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:4096 \
        -out "demo-$login.key" 2>/dev/null &
done
wait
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
# A leaf whose time ended in 2021 (`openssl x509` cannot date a certificate in
# the past; `openssl ca` can).
expired() { # name ca-prefix subject-alt-names
    rm -rf "$1-db"
    mkdir "$1-db"
    : > "$1-db/index.txt"
    echo 01 > "$1-db/serial"
    printf '[ca]\ndefault_ca = dev\n[dev]\ndatabase = %s-db/index.txt\nnew_certs_dir = %s-db\nserial = %s-db/serial\ndefault_md = sha256\npolicy = anything\n[anything]\ncommonName = supplied\n[leaf]\nsubjectAltName = %s\nbasicConstraints = CA:FALSE\nkeyUsage = digitalSignature,keyEncipherment\nextendedKeyUsage = serverAuth\n' \
        "$1" "$1" "$1" "$3" > "$1.cnf"
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$1" 2>/dev/null
    openssl ca -batch -notext -config "$1.cnf" -cert "$2.crt" -keyfile "$2.key" -startdate 20200101000000Z \
        -enddate 20210101000000Z -extensions leaf -in "$1.csr" -out "$1.crt" 2>/dev/null
    rm -rf "$1.csr" "$1.cnf" "$1-db"
}
# A CA that takes the name and key identifier of a root in the system's store
# (not one the client bundles) with a key of its own, and a leaf it issued: the
# real root is found for the leaf by name, and its signature check fails.
# Without a system store there is none.
impostor() { # name subject-alt-names
    local root=/usr/share/ca-certificates/mozilla/DigiCert_Global_Root_G2.crt
    if [ ! -f "$root" ]; then
        root=$(ls /etc/ssl/certs/*.pem 2>/dev/null | grep -v ISRG_Root_X1 | head -n 1 || true)
    fi
    if [ -z "$root" ] || [ ! -f "$root" ]; then
        return 0
    fi
    local subject key_id
    subject=$(openssl x509 -in "$root" -noout -subject -nameopt compat | sed 's/^subject=//')
    key_id=$(openssl x509 -in "$root" -noout -ext subjectKeyIdentifier | tail -n 1 | tr -d ' ')
    if [ -z "$key_id" ]; then
        return 0
    fi
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1ca.key" -out "$1ca.crt" -days $days -subj "$subject" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
        -addext "subjectKeyIdentifier=$key_id" 2>/dev/null
    leaf "$1" "$1ca" "$2"
}

if [ ! -f done.stamp ]; then
    ca devca "/O=Quorvel development/CN=Quorvel Development CA"
    leaf server devca "DNS:localhost,IP:127.0.0.1"
    leaf otherhost devca "DNS:other.invalid"
    ca untrustedca "/O=Somebody else/CN=Untrusted CA"
    leaf untrusted untrustedca "DNS:localhost,IP:127.0.0.1"
    touch done.stamp
fi
# Made in build trees that were set up before them.
[ -f expired.crt ] || expired expired devca "DNS:localhost,IP:127.0.0.1"
[ -f impostor.crt ] || impostor impostor "DNS:localhost,IP:127.0.0.1"
chmod 600 ./*.key
