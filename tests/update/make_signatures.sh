#!/usr/bin/env bash
# Signatures made by the real minisign program for update_signature_test: a file and its
# signature as a release would carry them, a legacy one, and the signatures an attacker could
# offer beside it (another key's; the trusted comment of another version or file).
# Usage: make_signatures.sh KEYS_DIR OUT_DIR
set -euo pipefail
keys=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
seq 1 5000 >"$out/payload"
sign() { minisign -S -s "$keys/$1" -m "$out/payload" -x "$out/$2" -t "$3" "${@:4}" >/dev/null </dev/null; }
sign release-test.key prehashed.minisig "lanewatch 1.4.0 payload"
sign release-test.key legacy.minisig "lanewatch 1.4.0 payload" -l
sign other-test.key other-key.minisig "lanewatch 1.4.0 payload"
sign release-test.key other-version.minisig "lanewatch 1.3.9 payload"
sign release-test.key other-file.minisig "lanewatch 1.4.0 lanewatch-1.4.0-windows-x86_64.zip"
cp "$keys/release-test.pub" "$keys/other-test.pub" "$out/"
