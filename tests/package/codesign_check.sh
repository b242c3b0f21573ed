#!/usr/bin/env bash
# Authenticode signing by scripts/package.sh, against a throw-away code-signing CA and an RFC 3161
# time-stamp server of our own on loopback (openssl ts): the signed lanewatch.exe verifies with
# osslsigncode, its signature removed it is the unsigned exe byte for byte, the same key signs
# into the same asset twice, a changed byte breaks the signature, and the manifests name the
# signed zip. dist/ is left as it was.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
version=$(sed -n 's/^project(lanewatch VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip_name=lanewatch-$version-windows-x86_64.zip

work=$(mktemp -d)
tsa_pid=
# Whatever happens, dist/ goes back to what it held.
[ ! -d dist ] || cp -a dist "$work/dist-before"
restore() {
  [ -z "$tsa_pid" ] || kill "$tsa_pid" 2>/dev/null || true
  rm -rf dist
  [ ! -d "$work/dist-before" ] || cp -a "$work/dist-before" dist
  rm -rf "$work"
}
trap restore EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
quiet() { "$@" >"$work/last.log" 2>&1 || { cat "$work/last.log"; return 1; }; }

# A CA, a code-signing certificate it issued (its key under a password), and a time-stamp
# authority of its own.
cd "$work"
openssl_ca() {  # name, subject, extensions of the certificate the CA issues
  quiet openssl req -new -newkey rsa:3072 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$2"
  printf '%s\n' "$3" >"$1.ext"
  quiet openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -sha256 \
    -extfile "$1.ext" -out "$1.pem"
}
quiet openssl req -x509 -newkey rsa:3072 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=lanewatch test CA" \
  -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign"
openssl_ca signer "lanewatch test signer" $'keyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning'
openssl_ca tsa "lanewatch test time stamps" $'keyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping'
quiet openssl pkey -in signer.key -aes256 -passout pass:rosebud -out signer-locked.key
cat signer.pem ca.pem >signer-chain.pem
echo 01 >tsa.serial
cat >tsa.cnf <<EOF
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = $work/tsa.serial
signer_cert = $work/tsa.pem
signer_key = $work/tsa.key
certs = $work/ca.pem
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
EOF
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 - "$port" "$work" >tsa.log 2>&1 <<'EOF' &
import http.server, subprocess, sys

port, work = int(sys.argv[1]), sys.argv[2]

class TimeStamps(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers["Content-Length"]))
        reply = subprocess.run(["openssl", "ts", "-reply", "-config", f"{work}/tsa.cnf", "-queryfile", "/dev/stdin",
                                "-out", "/dev/stdout"], input=query, capture_output=True)
        self.send_response(200 if reply.returncode == 0 else 500)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply.stdout)))
        self.end_headers()
        self.wfile.write(reply.stdout)

http.server.HTTPServer(("127.0.0.1", port), TimeStamps).serve_forever()
EOF
tsa_pid=$!
cd "$root"
for _ in $(seq 1 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done

# Packs with only the given signing variables and keeps dist/ as $1.
package_as() {
  local name=$1
  shift
  env -u LANEWATCH_CODESIGN_CERT -u LANEWATCH_CODESIGN_KEY -u LANEWATCH_CODESIGN_PASSWORD -u LANEWATCH_TIMESTAMP_URL \
    "$@" ./scripts/package.sh >"$work/$name.log" 2>&1 || { cat "$work/$name.log"; fail "package.sh $*"; return 1; }
  cp -a dist "$work/$name"
}
exe_of() { unzip -p "$work/$1/$zip_name" lanewatch.exe >"$work/$1.exe"; }

signing=(LANEWATCH_CODESIGN_CERT="$work/signer-chain.pem" LANEWATCH_CODESIGN_KEY="$work/signer-locked.key"
  LANEWATCH_CODESIGN_PASSWORD=rosebud)
package_as unsigned
package_as stamped "${signing[@]}" LANEWATCH_TIMESTAMP_URL="http://127.0.0.1:$port"
package_as signed "${signing[@]}"
package_as signed-again "${signing[@]}"
exe_of unsigned
exe_of stamped
exe_of signed

verify() { osslsigncode verify -CAfile "$work/ca.pem" -TSA-CAfile "$work/ca.pem" -in "$work/$1.exe" >"$work/$1.verify" 2>&1; }
verify stamped || { cat "$work/stamped.verify"; fail "the time-stamped exe does not verify"; }
grep -q "Message digest algorithm  : SHA256" "$work/stamped.verify" || fail "not signed with SHA-256"
grep -q "Timestamp Server Signature verification: ok" "$work/stamped.verify" ||
  fail "no verified time stamp: $(grep -i timestamp "$work/stamped.verify" | head -n 3)"
verify signed || { cat "$work/signed.verify"; fail "the signed exe does not verify"; }
grep -q "Timestamp is not available" "$work/signed.verify" || fail "a time stamp without LANEWATCH_TIMESTAMP_URL"
verify unsigned && fail "the unsigned exe verifies"

# The signature is all that signing adds.
for name in stamped signed; do
  quiet osslsigncode remove-signature -in "$work/$name.exe" -out "$work/$name.removed" ||
    fail "remove-signature of the $name exe"
  cmp -s "$work/$name.removed" "$work/unsigned.exe" || fail "the $name exe without its signature is not the unsigned exe"
  [ "$(unzip -Z1 "$work/$name/$zip_name")" = "$(unzip -Z1 "$work/unsigned/$zip_name")" ] || fail "the $name zip's entries"
  cmp -s <(unzip -p "$work/$name/$zip_name" README.txt) <(unzip -p "$work/unsigned/$zip_name" README.txt) ||
    fail "the $name zip's README.txt"
  cmp -s "$work/$name/lanewatch-$version-linux-x86_64.tar.gz" "$work/unsigned/lanewatch-$version-linux-x86_64.tar.gz" ||
    fail "signing changed the Linux asset"
  bash tests/package/manifest_check.sh "$work/$name" >"$work/$name.manifests" || {
    cat "$work/$name.manifests"
    fail "the manifests of the $name assets"
  }
done
cmp -s "$work/signed/$zip_name" "$work/signed-again/$zip_name" || fail "the same key signed the same program into other bytes"

# One changed byte in the program and the signature no longer holds.
cp "$work/signed.exe" "$work/changed.exe"
size=$(stat -c %s "$work/changed.exe")
printf '\x5a' | dd of="$work/changed.exe" bs=1 seek=$((size / 2)) conv=notrunc status=none
verify changed && fail "a changed exe still verifies"

# Half a key pair is a mistake, not an unsigned build.
if LANEWATCH_CODESIGN_CERT="$work/signer-chain.pem" ./scripts/package.sh >"$work/half.log" 2>&1; then
  fail "package.sh with a certificate but no key"
fi
grep -q "LANEWATCH_CODESIGN_CERT and LANEWATCH_CODESIGN_KEY must both" "$work/half.log" || fail "half a key pair: $(cat "$work/half.log")"

[ "$failures" -eq 0 ] && echo "PASS: lanewatch.exe signed, time-stamped, verified and otherwise the unsigned exe"
[ "$failures" -eq 0 ]
