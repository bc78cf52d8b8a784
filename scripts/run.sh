#!/usr/bin/env bash
# Builds Olvanta and opens the bundled example files in it. Without a display
# (or before the window is built), prints the report of the same files.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOLVANTA_BUILD_TESTS=OFF \
  -DOLVANTA_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
shopt -s nullglob
files=(examples/*.{cer,crt,pem,der,pfx,p12,p7b,p7c,key})
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/release/src/shell/olvanta ]; then
  exec build/release/src/shell/olvanta "${files[@]}"
elif [ -x build/release/src/cli/olvanta-cli ]; then
  build/release/src/cli/olvanta-cli report --format json "${files[@]}" || true
else
  echo "Built the certificate library; the programs are not part of this build yet."
fi
