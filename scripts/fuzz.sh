#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang++ with ASan + UBSan) and runs each
# for a while; fails when any target finds a crash, a leak, a timeout or an
# out-of-memory case.
#
#   scripts/fuzz.sh --short            about 30 s per target (CI)
#   scripts/fuzz.sh --seconds N        N seconds per target
#   options: --jobs J (targets run in parallel, one CPU each; default: the
#            number of CPUs), --only "t1 t2" (a subset), --build DIR (default
#            build/fuzz), --no-build
#   scripts/fuzz.sh --minimize         shrinks each DIR/work/<target>/ to the
#            smallest set that keeps its coverage (libFuzzer -merge=1)
#   scripts/fuzz.sh --coverage         builds the targets for source-based
#            coverage (in DIR-coverage), runs each over its work corpus and
#            seeds, and prints the line and branch coverage of src/ per file
#
# Every run first replays the inputs of fuzz/regressions/<target>/ (faults
# found before). New inputs go to DIR/work/<target>/, which persists between
# runs; the seeds are read, never written: those that fuzz/make_corpus.py
# draws from the fixtures and public vectors (into DIR/seeds/, afresh on every
# run) and the committed ones of fuzz/corpus/<target>/.
# Crash inputs land in DIR/artifacts/<target>/; a summary table is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=300
jobs=$(nproc)
only=""
build_dir=build/fuzz
do_build=1
minimize=0
coverage=0
while (($#)); do
  case $1 in
    --short) seconds=30 ;;
    --seconds) seconds=$2; shift
      [[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "--seconds takes a whole number above 0" >&2; exit 64; } ;;
    --jobs) jobs=$2; shift ;;
    --only) only=$2; shift ;;
    --build) build_dir=$2; shift ;;
    --no-build) do_build=0 ;;
    --minimize) minimize=1 ;;
    --coverage) coverage=1 ;;
    *) echo "usage: $0 [--short | --seconds N] [--jobs J] [--only \"targets\"] [--build DIR] [--no-build]" >&2
       exit 64 ;;
  esac
  shift
done

# Absolute: the page-call target changes its working folder.
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)

# configure PRESET DIR: the fuzz presets, with the clang found here. A folder
# configured from fuzz/ directly (before the presets) keeps its corpus and
# artifacts; only its CMake cache is made anew.
configure() {
  local preset=$1 dir=$2
  if [ -f "$dir/CMakeCache.txt" ] &&
     ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake --preset "$preset" -B "$dir" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc"
}

if ((coverage)); then
  cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}
  cc=${FUZZ_CC:-$(command -v clang-14 || command -v clang)}
  profdata=$(command -v llvm-profdata-14 || command -v llvm-profdata)
  llvmcov=$(command -v llvm-cov-14 || command -v llvm-cov)
  cov_dir="$build_dir-coverage"
  configure fuzz-coverage "$cov_dir" >/dev/null
  cmake --build "$cov_dir" --target fuzzers -j"$(nproc)" >/dev/null
  python3 fuzz/make_corpus.py "$build_dir/seeds" >/dev/null
  rm -rf "$cov_dir/profiles" && mkdir -p "$cov_dir/profiles"
  objects=()
  for t in $(cat "$cov_dir/fuzzers.txt"); do
    if [ -n "$only" ] && [[ " $only " != *" $t "* ]]; then continue; fi
    dirs=()
    for d in "$build_dir/work/$t" "$build_dir/seeds/$t" "$root/fuzz/corpus/$t"; do
      [ -d "$d" ] && dirs+=("$d")
    done
    LLVM_PROFILE_FILE="$cov_dir/profiles/$t.profraw" "$cov_dir/$t" -runs=0 -timeout=60 \
      -rss_limit_mb=4096 "${dirs[@]}" >"$cov_dir/$t.log" 2>&1 || echo "coverage run of $t failed"
    objects+=(-object "$cov_dir/$t")
  done
  "$profdata" merge -sparse "$cov_dir"/profiles/*.profraw -o "$cov_dir/all.profdata"
  "$llvmcov" report "${objects[@]:1}" -instr-profile="$cov_dir/all.profdata" \
    "$root/src/certs" "$root/src/app" | sed "s|$root/src/||"
  exit 0
fi

if ((do_build)); then
  cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}
  cc=${FUZZ_CC:-$(command -v clang-14 || command -v clang)}
  mkdir -p "$build_dir"
  configure fuzz "$build_dir" >"$build_dir/configure.log" 2>&1 ||
    { cat "$build_dir/configure.log"; exit 1; }
  cmake --build "$build_dir" --target fuzzers -j"$(nproc)"
fi

targets=$(cat "$build_dir/fuzzers.txt")
if [ -n "$only" ]; then targets=$only; fi

python3 fuzz/make_corpus.py "$build_dir/seeds" >/dev/null

if ((minimize)); then
  for t in $targets; do
    new="$build_dir/minimized/$t"
    rm -rf "$new" && mkdir -p "$new" "$build_dir/work/$t"
    "$build_dir/$t" -merge=1 -timeout=20 -rss_limit_mb=2560 "$new" "$build_dir/work/$t" \
      >"$build_dir/minimize-$t.log" 2>&1
    rm -rf "$build_dir/work/$t" && mv "$new" "$build_dir/work/$t"
    echo "$t: $(ls "$build_dir/work/$t" | wc -l) inputs"
  done
  exit 0
fi

# Per-target settings: dictionary and maximum input length.
dict_of() {
  case $1 in
    der_fuzzer) echo der ;;
    base64_fuzzer) echo base64 ;;
    pem_block_fuzzer | pem_fuzzer) echo pem ;;
    json_fuzzer | text_fuzzer) echo json ;;
    x509_fuzzer | parse_fuzzer | parse_password_fuzzer | pkcs12_fuzzer) echo certs ;;
    pkcs12_safe_fuzzer | analyze_fuzzer | convert_fuzzer) echo files ;;
    dispatch_fuzzer) echo dispatch ;;
  esac
}
max_len_of() {
  case $1 in
    der_fuzzer | json_fuzzer | dispatch_fuzzer | text_fuzzer) echo 8192 ;;
    x509_fuzzer) echo 16384 ;;
    analyze_fuzzer | convert_fuzzer) echo 131072 ;;
    *) echo 65536 ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Logs of each run in a folder of their own; logs/latest names the last one.
logs="$build_dir/logs/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$logs"
ln -sfn "$(basename "$logs")" "$build_dir/logs/latest"

run_one() {
  local t=$1
  local bin="$build_dir/$t" work="$build_dir/work/$t" art="$build_dir/artifacts/$t/"
  mkdir -p "$work" "$art"
  local common=(-timeout=20 -rss_limit_mb=2560 -malloc_limit_mb=2560 -max_len="$(max_len_of "$t")")
  local d
  d=$(dict_of "$t")
  [ -n "$d" ] && common+=(-dict="$root/fuzz/dict/$d.dict")
  # 1. Faults found before must stay fixed.
  if compgen -G "$root/fuzz/regressions/$t/*" >/dev/null; then
    if ! "$bin" "${common[@]}" "$root"/fuzz/regressions/$t/* >"$logs/$t.regressions.log" 2>&1; then
      echo "REGRESSION $t (see $logs/$t.regressions.log)"
      return 1
    fi
  fi
  # 2. Fuzzing from the saved work corpus and the committed seeds.
  local seeds=()
  [ -d "$build_dir/seeds/$t" ] && seeds+=("$build_dir/seeds/$t")
  [ -d "$root/fuzz/corpus/$t" ] && seeds+=("$root/fuzz/corpus/$t")
  "$bin" "${common[@]}" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$art" \
    -close_fd_mask=1 "$work" "${seeds[@]}" >"$logs/$t.log" 2>&1
}
export -f run_one dict_of max_len_of
export root build_dir logs seconds

echo "fuzzing $(echo "$targets" | wc -w) targets for ${seconds}s each, $jobs at a time"
status=0
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one {} && echo "done   {}" || { echo "FAILED {}"; exit 1; }' ||
  status=1

# Summary: executions, coverage (edges), features and corpus size per target.
printf '\n%-24s %12s %8s %8s %8s %s\n' target execs exec/s cov ft corpus
for t in $targets; do
  log="$logs/$t.log"
  [ -f "$log" ] || continue
  execs=$(grep -oE 'stat::number_of_executed_units: +[0-9]+' "$log" | awk '{print $2}' | tail -1 || true)
  rate=$(grep -oE 'stat::average_exec_per_sec: +[0-9]+' "$log" | awk '{print $2}' | tail -1 || true)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(echo "$last" | grep -o 'cov: [0-9]*' | awk '{print $2}' || true)
  ft=$(echo "$last" | grep -o 'ft: [0-9]*' | awk '{print $2}' || true)
  corp=$(echo "$last" | grep -o 'corp: [0-9]*' | awk '{print $2}' || true)
  crash=""
  if grep -qE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error|invariant failed' "$log"; then
    crash="  <-- $(grep -m1 -oE 'ERROR: [A-Za-z]+: [a-z-]+|runtime error: .{0,60}|invariant failed: .{0,60}' "$log" || true)"
    status=1
  fi
  printf '%-24s %12s %8s %8s %8s %s%s\n' "$t" "${execs:--}" "${rate:--}" "${cov:--}" "${ft:--}" "${corp:--}" "$crash"
done
if ((status)); then
  echo "fuzzing found faults; inputs under $build_dir/artifacts/" >&2
fi
exit $status
