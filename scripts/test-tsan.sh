#!/usr/bin/env bash
# Builds the App stress test (tests/app_stress_test.cpp), the page session's
# test (overlapping page calls), the worker pool's test and the analysis
# equivalence test (whose analyses run on the worker threads)
# under ThreadSanitizer in a build folder of its own and runs them a few times;
# any data race, lock inversion or thread leak fails the run.
#
#   scripts/test-tsan.sh [--build DIR] [--repeat N]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build/tsan
repeat=3
while (($#)); do
  case $1 in
    --build) build_dir=$2; shift ;;
    --repeat) repeat=$2; shift ;;
    *) echo "usage: $0 [--build DIR] [--repeat N]" >&2; exit 64 ;;
  esac
  shift
done

cmake --preset tsan -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target app_stress_test app_page_session_test workers_test \
  analysis_equivalence_test \
  -j"$(nproc)"

export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:report_thread_leaks=1}
"$build_dir/tests/app_stress_test" --gtest_repeat="$repeat" --gtest_brief=1
"$build_dir/tests/app_page_session_test" --gtest_repeat="$repeat" --gtest_brief=1 \
  --gtest_filter='PageSession.*'
"$build_dir/tests/workers_test" --gtest_repeat="$repeat" --gtest_brief=1
OLVANTA_THREADS=4 "$build_dir/tests/analysis_equivalence_test" --gtest_brief=1 \
  --gtest_filter='AnalysisEquivalence.RandomSmallPools:AnalysisEquivalence.ChosenShapes:AnalysisEquivalence.PoolsForTheWorkerThreads'
