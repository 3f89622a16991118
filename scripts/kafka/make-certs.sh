#!/usr/bin/env bash
# Makes a throwaway CA (P-256 keys, quick to make), a broker certificate for 127.0.0.1/localhost and a client
# certificate, plus the PKCS12 stores the broker reads. Every password is random
# and lives only in files of mode 600 inside the target directory.
#
# Usage: make-certs.sh <dir>
# Writes: ca.pem, broker.p12, truststore.p12, store.pass,
#         client.pem, client.key (plain PEM), client-enc.key (encrypted PKCS#8), client-key.pass
set -euo pipefail

dir=${1:?usage: make-certs.sh <dir>}
mkdir -p "$dir"
cd "$dir"
umask 077

rand() { openssl rand -hex 16; }
# Quiet on success; on failure show what openssl or keytool said.
run() {
  local out
  if ! out=$("$@" 2>&1); then
    echo "make-certs: $1 failed:" >&2
    echo "$out" >&2
    return 1
  fi
}

days=30
store_pass=$(rand)
key_pass=$(rand)
printf '%s' "$store_pass" > store.pass
printf '%s' "$key_pass" > client-key.pass

# CA
run openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days "$days" \
  -subj "/CN=Ovrel Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"

issue() { # name subject extensions-file
  run openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2"
  run openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial \
    -out "$1.pem" -days "$days" -extfile "$3"
  rm -f "$1.csr"
}

cat > broker.ext <<'EOF'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EOF
cat > client.ext <<'EOF'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=clientAuth
EOF
issue broker "/CN=localhost" broker.ext
issue client "/CN=ovrel-test-client" client.ext
rm -f broker.ext client.ext ca.srl

# The client key once more, encrypted, for ssl.key.password.
run openssl pkcs8 -topk8 -v2 aes-256-cbc -in client.key -out client-enc.key -passout file:client-key.pass

# Broker keystore (key + chain) and a truststore holding the CA, both PKCS12.
run openssl pkcs12 -export -name broker -inkey broker.key -in broker.pem -certfile ca.pem \
  -out broker.p12 -passout file:store.pass
rm -f broker.key
run keytool -importcert -noprompt -alias ca -file ca.pem -keystore truststore.p12 \
  -storetype PKCS12 -storepass:file store.pass
rm -f ca.key
