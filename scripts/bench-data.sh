#!/usr/bin/env bash
# Makes the benchmark inputs that are missing from DIR (default /tmp/olvanta-bench): the 8 MiB PEM
# bundle of 6,000 distinct certificates (big.pem) and the deep and wide pools of 100, 500, 1,000,
# 2,000 and 5,000 certificates (deep-N.pem, wide-N.pem), with tests/testdata/generate.sh; with
# --workspace also the full workspace (workspace/ws-00.pem .. ws-31.pem: 32 bundles just under
# 8 MiB, about 494,000 certificates; 256 MiB of disk, made in about 15 s).
#
#   scripts/bench-data.sh [--workspace] [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
ws=0
if [ "${1:-}" = --workspace ]; then ws=1; shift; fi
dir=${1:-/tmp/olvanta-bench}
mkdir -p "$dir"
[ -s "$dir/big.pem" ] || tests/testdata/generate.sh --big "$dir/big.pem"
for shape in deep wide; do
  for n in 100 500 1000 2000 5000; do
    [ -s "$dir/$shape-$n.pem" ] || tests/testdata/generate.sh --pools "$dir" "$shape" "$n"
  done
done
if [ "$ws" = 1 ] && [ ! -s "$dir/workspace/ws-31.pem" ]; then
  rm -rf "$dir/workspace"
  tests/testdata/generate.sh --workspace "$dir/workspace"
fi
