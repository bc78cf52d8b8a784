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
# DIR (default build/release) is a build of the project (configured with the
# release preset when it is missing); the probe (scripts/conformance/probe.cpp)
# is its target conformance_probe, built on request with the build's own
# flags. In a sanitizer build (the asan preset, build/asan of scripts/test.sh)
# the probe runs under AddressSanitizer and UndefinedBehaviorSanitizer too.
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
  cmake --preset release -B "$build_dir" >/dev/null
fi
cmake --build "$build_dir" --target conformance_probe -j"$(nproc)" >/dev/null

out="$build_dir/conformance"
probe="$out/probe"

exec python3 scripts/conformance/conformance.py --probe "$probe" --work "$out" \
  --external "$root/../shared/testdata/external" --fixtures "$root/tests/testdata" \
  --allow scripts/conformance/allow-list.txt "${extra[@]}"
