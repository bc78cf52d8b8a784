#!/usr/bin/env bash
# Makes the benchmark inputs that are missing from DIR (default /tmp/olvanta-bench): the 8 MiB PEM
# bundle of 6,000 distinct certificates (big.pem) and the deep and wide pools of 100, 500, 1,000,
# 2,000 and 5,000 certificates (deep-N.pem, wide-N.pem), with tests/testdata/generate.sh.
#
#   scripts/bench-data.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-/tmp/olvanta-bench}
mkdir -p "$dir"
[ -s "$dir/big.pem" ] || tests/testdata/generate.sh --big "$dir/big.pem"
for shape in deep wide; do
  for n in 100 500 1000 2000 5000; do
    [ -s "$dir/$shape-$n.pem" ] || tests/testdata/generate.sh --pools "$dir" "$shape" "$n"
  done
done
