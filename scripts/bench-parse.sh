#!/usr/bin/env bash
# Parse speed beside OpenSSL on the same 8 MiB PEM bundle.
#
#   scripts/bench-parse.sh [BUILD_DIR]     (default build/bench, the bench preset)
#
# Builds the bundle (the system CA bundle repeated while it stays under the 8 MiB reading limit),
# runs bench/parse_bench on it, then times `openssl crl2pkcs7 -nocrl -certfile BUNDLE -out
# /dev/null` (best of five runs) and prints both rates in MB/s (10^6 bytes per second).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
bench="$build/bench/parse_bench"
if [ ! -x "$bench" ]; then
  cmake --preset bench -B "$build" >/dev/null
  cmake --build "$build" --target parse_bench >/dev/null
fi

source=/etc/ssl/certs/ca-certificates.crt
[ -s "$source" ] || source=tests/testdata/read/leaf.pem
limit=8388608
bundle=$(mktemp --suffix=.pem)
trap 'rm -f "$bundle"' EXIT
unit=$(stat -c %s "$source")
size=0
while [ $((size + unit)) -le $limit ]; do
  cat "$source" >>"$bundle"
  size=$((size + unit))
done
certs=$(grep -c -- '-----BEGIN CERTIFICATE-----' "$bundle")
echo "bundle: $size bytes, $certs certificates"

OLVANTA_BENCH_BUNDLE="$bundle" "$bench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$bundle.json"
python3 - "$bundle.json" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        print(f'{b["run_name"]:45s} {b["real_time"]:9.2f} ms  {b["bytes_per_second"] / 1e6:9.1f} MB/s')
PY
rm -f "$bundle.json"

best=
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  openssl crl2pkcs7 -nocrl -certfile "$bundle" -out /dev/null
  t=$(($(date +%s%N) - start))
  if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
python3 -c "import sys; ns=int(sys.argv[1]); n=int(sys.argv[2]); print(f'{\"openssl crl2pkcs7 -nocrl -certfile (best of 5)\":45s} {ns/1e6:9.2f} ms  {n/(ns/1e9)/1e6:9.1f} MB/s')" "$best" "$size"
