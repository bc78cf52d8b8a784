#!/usr/bin/env bash
# The workspace at its limits: `olvanta-cli report --format json` of the 32 bundles of
# scripts/bench-data.sh --workspace (about 494,000 P-256 certificates) and of one of them, and of
# the 32 bundles saved with --out as JSON and as HTML, each
# with its wall time and peak resident size (/usr/bin/time -v), against the one-core floor: one
# P-256 verification per certificate priced by `openssl speed ecdsap256` in the same run.
#
#   scripts/bench-workspace.sh [BUILD_DIR]    (default build/bench; configured Release)
#
# Inputs in $OLVANTA_BENCH_DATA/workspace (default BUILD_DIR/bench-data). Each figure is the
# best of $OLVANTA_BENCH_REPS runs (default 3). OLVANTA_THREADS, when set, is passed on.
# Targets: the 32 bundles within 2 x floor / min(cores, 8) and within 2 GiB.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
data=${OLVANTA_BENCH_DATA:-$build/bench-data}
reps=${OLVANTA_BENCH_REPS:-3}

if [ -z "${OLVANTA_BENCH_NO_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOLVANTA_BUILD_BENCH=ON \
    -DOLVANTA_BUILD_TESTS=OFF -DOLVANTA_BUILD_GUI=OFF >/dev/null
  cmake --build "$build" --target olvanta-cli >/dev/null
fi
scripts/bench-data.sh --workspace "$data" >/dev/null
cli="$build/src/cli/olvanta-cli"
ws="$data/workspace"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

speed() {  # P-256 verifications per second on one core
  openssl speed -seconds 2 ecdsap256 2>/dev/null |
    awk '/ 256 bits ecdsa \(nistp256\)/ { print $NF }'
}

run() {  # run NAME FORMAT TO FILE...: best wall seconds and the peak kB of those runs; TO is
         # stdout or a file (--out, a new file each time)
  local name=$1 format=$2 to=$3 best= rss= t m out
  shift 3
  for _ in $(seq "$reps"); do
    out="$work/out.$format"
    rm -f "$out"
    if [ "$to" = stdout ]; then
      /usr/bin/time -v -o "$work/time" "$cli" report --format "$format" "$@" >"$out" 2>/dev/null || true
    else
      /usr/bin/time -v -o "$work/time" "$cli" report --format "$format" --out "$out" "$@" \
        >/dev/null 2>&1 || true
    fi
    t=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0;
        for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time")
    m=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
    if [ -z "$best" ] || awk "BEGIN { exit !($t < $best) }"; then best=$t; fi
    if [ -z "$rss" ] || [ "$m" -gt "$rss" ]; then rss=$m; fi
  done
  echo "$name $best $rss $(stat -c %s "$out")" >>"$work/results"
  rm -f "$out"
}

echo "pricing the floor (1/2) ..." >&2
s1=$(speed)
echo "32 bundles, 1 bundle, 32 bundles saved with --out ..." >&2
run all json stdout "$ws"/ws-*.pem
run one json stdout "$ws/ws-00.pem"
run out-json json file "$ws"/ws-*.pem
run out-html html file "$ws"/ws-*.pem
echo "pricing the floor (2/2) ..." >&2
s2=$(speed)

certs_all=$(cat "$ws"/ws-*.pem | grep -c -- '-----BEGIN CERTIFICATE-----')
certs_one=$(grep -c -- '-----BEGIN CERTIFICATE-----' "$ws/ws-00.pem")
python3 - "$work/results" "$s1" "$s2" "$certs_all" "$certs_one" "$(nproc)" "${OLVANTA_THREADS:-}" <<'PY'
import sys
results, s1, s2, n_all, n_one, cores, threads = sys.argv[1:8]
rate = max(float(s1), float(s2))
cores = int(cores)
rows = {}
for line in open(results):
    name, t, kb, size = line.split()
    rows[name] = (float(t), int(kb), int(size))
print(f"openssl speed ecdsap256: {rate:,.0f} verifications/s on one core; {cores} cores"
      + (f"; OLVANTA_THREADS={threads}" if threads else ""))
for name, n in (("all", int(n_all)), ("one", int(n_one))):
    t, kb, size = rows[name]
    floor = n / rate
    print(f"{'32 bundles' if name == 'all' else '1 bundle':10s} {n:8,d} certificates  "
          f"{t:7.2f} s  peak {kb / 1024:7.0f} MiB  JSON {size / 2**20:6.0f} MiB  "
          f"one-core floor {floor:6.2f} s")
for name, label in (("out-json", "--out JSON"), ("out-html", "--out HTML")):
    t, kb, size = rows[name]
    print(f"{label:10s} {int(n_all):8,d} certificates  {t:7.2f} s  peak {kb / 1024:7.0f} MiB  "
          f"file {size / 2**20:6.0f} MiB")
t, kb, _ = rows["all"]
target = 2 * int(n_all) / rate / min(cores, 8)
print(f"  [{'met' if t <= target else 'MISSED'}] 32 bundles within 2 x floor / min(cores, 8) = {target:.2f} s: {t:.2f} s")
print(f"  [{'met' if kb <= 2 * 2**20 else 'MISSED'}] 32 bundles within 2 GiB: {kb / 1024:.0f} MiB")
for name in ("out-json", "out-html"):
    kb = rows[name][1]
    print(f"  [{'met' if kb <= 2 * 2**20 else 'MISSED'}] 32 bundles {name} within 2 GiB: {kb / 1024:.0f} MiB")
PY
