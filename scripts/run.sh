#!/usr/bin/env bash
# Builds Olvanta and opens the bundled example files in it. Without a display
# (or before the window is built), prints the report of the same files.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
# The two programs only; scripts/test.sh builds the preset's tests and benchmarks.
cmake --build --preset release -j"$(nproc)" --target olvanta olvanta-cli
shopt -s nullglob
files=(examples/*.{cer,crt,pem,der,pfx,p12,p7b,p7c,key})
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/release/src/shell/olvanta ]; then
  exec build/release/src/shell/olvanta "${files[@]}"
elif [ -x build/release/src/cli/olvanta-cli ]; then
  build/release/src/cli/olvanta-cli report --format json "${files[@]}" || true
else
  echo "Built the certificate library; the programs are not part of this build yet."
fi
