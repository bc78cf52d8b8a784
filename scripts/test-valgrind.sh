#!/usr/bin/env bash
# Runs a few key tests under valgrind (memcheck, full leak check): the
# readers, the PKCS#12 code, conversion, analysis and the application. Any
# memory error or definite/possible leak fails the run. The tests come from a
# normal build (default build/release; built there when missing).
#
#   scripts/test-valgrind.sh [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build/release
while (($#)); do
  case $1 in
    --build) build_dir=$2; shift ;;
    *) echo "usage: $0 [--build DIR]" >&2; exit 64 ;;
  esac
  shift
done

# test[:gtest filter]. The filters keep the slow cases (large inputs, many
# key derivations) out; valgrind runs code some 30 times slower.
tests=(
  read_test
  pem_test
  pkcs7_test
  "pkcs12_test:-*Pkits*:*Mutated*"
  convert_test
  analyze_test
  report_json_test
  robustness_parse_test
  app_commands_test
  app_robustness_test
  "app_memory_test:*Pkcs12*"
)

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake --preset release -B "$build_dir" >/dev/null
fi
targets=()
for t in "${tests[@]}"; do targets+=("${t%%:*}"); done
cmake --build "$build_dir" --target "${targets[@]}" -j"$(nproc)" >/dev/null

status=0
for t in "${tests[@]}"; do
  name=${t%%:*}
  filter="*"
  [[ $t == *:* ]] && filter=${t#*:}
  log="$build_dir/valgrind-$name.log"
  start=$SECONDS
  if valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,possible \
       --errors-for-leak-kinds=definite,possible --error-exitcode=1 --track-origins=no \
       --num-callers=30 --log-file="$log" \
       "$build_dir/tests/$name" --gtest_filter="$filter" --gtest_brief=1 >/dev/null 2>&1; then
    echo "ok      $name ($((SECONDS - start)) s)"
  else
    echo "FAILED  $name (see $log)"
    status=1
  fi
done
exit $status
