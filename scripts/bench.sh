#!/usr/bin/env bash
# Runs the benchmarks of reading, analysis, the State answer, the reports and the PFX conversion
# and prints one table.
#
#   scripts/bench.sh [BUILD_DIR]     (default build/bench; configured Release with benchmarks on)
#
# Inputs are made once into $OLVANTA_BENCH_DATA (default BUILD_DIR/bench-data) with
# tests/testdata/generate.sh (needs python3 with cryptography 48): the 8 MiB PEM bundle of 6,000
# distinct certificates and the deep and wide pools of 100 to 5,000 certificates. The system CA
# bundle is /etc/ssl/certs/ca-certificates.crt.
#
# Rows (median of three repetitions):
#   Parse/8MiB-bundle          Parse of the 8 MiB PEM bundle from memory
#   Analyze/<input>            Analyze of the one file
#   State/<input>              App::State with that file loaded, written as compact JSON
#   ReportJSON|HTML/<pool>     the report writers on the analysis of a 5,000-certificate pool
#   Convert/pfx                Convert of a three-certificate chain with its key to PKCS#12
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
data=${OLVANTA_BENCH_DATA:-$build/bench-data}

targets=(parse_bench analysis_bench app_state_bench)
[ -f bench/convert_bench.cpp ] && targets+=(convert_bench)
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]}" >/dev/null

scripts/bench-data.sh "$data" >&2

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() {  # run NAME BINARY [ARGS...]
  local name=$1
  shift
  "$@" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$out/$name.json" 2>"$out/$name.err" ||
    { echo "bench.sh: $name failed:" >&2; cat "$out/$name.err" >&2; }
}
export OLVANTA_BENCH_DATA="$data"
OLVANTA_BENCH_BUNDLE="$data/big.pem" run parse "$build/bench/parse_bench" \
  --benchmark_filter='^BM_ParsePemBundle'
run analysis "$build/bench/analysis_bench"
run state "$build/bench/app_state_bench"
[ -x "$build/bench/convert_bench" ] &&
  run convert "$build/bench/convert_bench" --benchmark_filter='^BM_Convert/pfx'

python3 - "$out" <<'PY'
import glob, json, os, sys
rows = []
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.json"))):
    try:
        doc = json.load(open(path))
    except ValueError:
        continue
    for b in doc.get("benchmarks", []):
        if b.get("aggregate_name") != "median" or b.get("error_occurred"):
            continue
        name = b["run_name"].removeprefix("BM_").removesuffix("/real_time")
        name = name.replace("ParsePemBundle", "Parse/8MiB-bundle")
        ms = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[b["time_unit"]]
        notes = []
        for key, label in (("certificates", "certificates"), ("chains", "chains")):
            if key in b:
                notes.append(f"{int(b[key])} {label}")
        if "json_bytes" in b:
            notes.append(f"{b['json_bytes'] / 1e6:.1f} MB JSON")
        if "output_bytes" in b:
            notes.append(f"{b['output_bytes'] / 1e6:.1f} MB")
        if "bytes_per_second" in b and "output_bytes" not in b:
            notes.append(f"{b['bytes_per_second'] / 1e6:.0f} MB/s")
        rows.append((name, ms, ", ".join(notes)))
order = ["Parse", "Analyze", "State", "ReportJSON", "ReportHTML", "Convert"]
rows.sort(key=lambda r: order.index(r[0].split("/")[0]) if r[0].split("/")[0] in order else 99)
print(f"{'benchmark':32s} {'median':>12s}  notes")
for name, ms, notes in rows:
    print(f"{name:32s} {ms:9.2f} ms  {notes}")
PY
