#!/usr/bin/env bash
# Conformance against the public corpora (../shared/testdata/external) and the
# fixtures: every file loads into a clear state; certificates read as OpenSSL
# reads them (fingerprints, serial, validity, SAN, subject text); Wycheproof
# signature vectors get their verdict; PKCS#12 vectors open with their
# password or fail with the expected message. Prints a table per corpus and
# exits non-zero on any disagreement that scripts/conformance/allow-list.txt
# does not explain.
#
#   scripts/conformance.sh [--build DIR] [--verbose]
#
# DIR (default build/release) is a build of the project; the certificate and
# application libraries are built there when missing, and the probe
# (scripts/conformance/probe.cpp) is linked against them. With a sanitizer
# build (-DOLVANTA_SANITIZE=ON, as build/asan of scripts/test.sh) the probe
# runs under AddressSanitizer and UndefinedBehaviorSanitizer too.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build_dir=build/release
extra=()
while (($#)); do
  case $1 in
    --build) build_dir=$2; shift ;;
    --verbose) extra+=(--verbose) ;;
    *) echo "usage: $0 [--build DIR] [--verbose]" >&2; exit 64 ;;
  esac
  shift
done

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOLVANTA_BUILD_GUI=OFF \
    -DOLVANTA_BUILD_BENCH=OFF -DOLVANTA_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build_dir" --target olvanta_app -j"$(nproc)" >/dev/null

out="$build_dir/conformance"
mkdir -p "$out"
mapfile -t libs < <(find "$build_dir/src" -name 'libolvanta_*.a' | sort)
probe="$out/probe"
if [ ! -x "$probe" ] || [ scripts/conformance/probe.cpp -nt "$probe" ] ||
   [ -n "$(find "${libs[@]}" -newer "$probe" -print -quit)" ]; then
  sanitize=()
  if grep -q '^OLVANTA_SANITIZE:BOOL=ON' "$build_dir/CMakeCache.txt"; then
    sanitize=(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  fi
  ${CXX:-g++} -std=c++20 -O1 -g -Wall -Wextra -Werror "${sanitize[@]}" -I src \
    -DOPENSSL_API_COMPAT=30000 -DOPENSSL_NO_DEPRECATED scripts/conformance/probe.cpp -o "$probe" \
    -Wl,--start-group "${libs[@]}" -Wl,--end-group -lcrypto -lpthread
fi

exec python3 scripts/conformance/conformance.py --probe "$probe" --work "$out" \
  --external "$root/../shared/testdata/external" --fixtures "$root/tests/testdata" \
  --allow scripts/conformance/allow-list.txt "${extra[@]}"
