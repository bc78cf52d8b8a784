#!/usr/bin/env bash
# Sets up the machine and runs every test: the unit tests in a normal build,
# the whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer,
# the conformance run against the public corpora,
# the concurrency tests under ThreadSanitizer, short fuzz runs, the page's
# unit tests and the end-to-end tests of the real window.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/setup-deps.sh

jobs=$(nproc)
summary=()
fail=0

run_step() {
  local name=$1
  shift
  echo "=== $name"
  local start=$SECONDS
  if "$@"; then
    summary+=("ok      $name ($((SECONDS - start)) s)")
  else
    summary+=("FAILED  $name ($((SECONDS - start)) s)")
    fail=1
  fi
}

build() {  # build PRESET: configure and build build/PRESET (CMakePresets.json)
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j"$jobs"
}

# What a packager or a user tries first: no preset, a Release build, the
# default generator. Warnings are not errors there, and it must build.
plain_release() {
  cmake -S "$root" -B build/plain-release -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build build/plain-release -j"$jobs"
}

ctest_in() {  # ctest_in DIR [ctest options...]
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@"
}

run_step "build" build release
run_step "unit tests (with the layering check)" ctest_in build/release
run_step "plain Release build (no preset, no -Werror)" plain_release

run_step "build (ASan+UBSan)" build asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_step "unit tests (ASan+UBSan)" ctest_in build/asan

if [ -f scripts/conformance.sh ]; then
  ASAN_OPTIONS=detect_leaks=1 run_step "conformance (public corpora, ASan+UBSan)" \
    scripts/conformance.sh --build build/asan
fi
if [ -f scripts/test-tsan.sh ]; then run_step "concurrency (TSan)" scripts/test-tsan.sh; fi
if [ -f scripts/fuzz.sh ]; then run_step "fuzz (short)" scripts/fuzz.sh --short; fi
if [ -f frontend/package.json ] || [ -d frontend/test ]; then
  run_step "page unit tests" node --test frontend/test/
fi
if [ -f packaging/test-package.sh ]; then
  run_step "package (.deb, desktop entry, Windows resources)" packaging/test-package.sh build/release
fi
if [ -f tests/e2e/run.sh ]; then run_step "end-to-end (window)" tests/e2e/run.sh build/release; fi

echo
echo "=== summary"
printf '%s\n' "${summary[@]}"
passed=0 failed=0
for s in "${summary[@]}"; do
  case "$s" in ok*) passed=$((passed + 1)) ;; *) failed=$((failed + 1)) ;; esac
done
echo "steps: $passed passed, $failed failed ($SECONDS s on $jobs cores)"
exit $fail
