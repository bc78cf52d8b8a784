#!/usr/bin/env bash
# Regenerates the test fixtures of this folder.
#
#   generate.sh                 rewrite every fixture folder, manifest.json and the
#                               file table of README.md (keys are random, so the
#                               bytes change on every run; names, serials and dates
#                               do not)
#   generate.sh --big OUT       write a PEM bundle of about 6,000 distinct
#                               certificates (just under 8 MiB) to the file OUT
#   generate.sh --pools DIR SHAPE N
#                               write a pool of N distinct certificates in the shape
#                               "deep" or "wide" into DIR (see pools.py)
#   generate.sh --workspace DIR write a full workspace into DIR: 32 PEM bundles
#                               just under 8 MiB each, about 494,000 P-256
#                               certificates (ws-00.pem .. ws-31.pem)
#
# Needs: openssl (3.0 or later, with the legacy provider), python3 with the
# cryptography package (48 or later, for ML-DSA), and keytool (Java 17).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export PYTHONDONTWRITEBYTECODE=1

need() { command -v "$1" >/dev/null || { echo "generate.sh: $1 not found" >&2; exit 1; }; }
need openssl
need python3

case "${1:-}" in
  --big)
    [[ $# -eq 2 ]] || { echo "usage: generate.sh --big OUT" >&2; exit 2; }
    exec python3 "$here/pools.py" big "$2"
    ;;
  --pools)
    [[ $# -eq 4 ]] || { echo "usage: generate.sh --pools DIR deep|wide N" >&2; exit 2; }
    exec python3 "$here/pools.py" "$3" "$2" "$4"
    ;;
  --workspace)
    [[ $# -eq 2 ]] || { echo "usage: generate.sh --workspace DIR" >&2; exit 2; }
    exec python3 "$here/pools.py" workspace "$2"
    ;;
  "") ;;
  *) echo "usage: generate.sh [--big OUT | --pools DIR deep|wide N | --workspace DIR]" >&2; exit 2 ;;
esac

need keytool
python3 - <<'EOF'
import cryptography, sys
major = int(cryptography.__version__.split(".")[0])
if major < 48:
    sys.exit(f"generate.sh: cryptography {cryptography.__version__} is too old (need 48 for ML-DSA)")
EOF

folders=(chain ec ed25519 sigalgs names validity weak chains-complex ext pkcs12 pkcs7 pem)
for f in "${folders[@]}"; do
  rm -rf "${here:?}/$f"
done
rm -f "$here/manifest.json"

cd "$here"
python3 gen_fixtures.py "$here"
