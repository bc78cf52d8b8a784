#!/usr/bin/env bash
# Side-by-side figures, measured in one run: the analysis and the State answer against the
# physical floor of each input, and `olvanta-cli report` against what a user would run instead
# (`openssl crl2pkcs7 -nocrl -certfile` and `openssl verify -untrusted`).
#
#   scripts/bench-compare.sh [BUILD_DIR]     (default build/bench; configured Release)
#
# Inputs: the system CA bundle and the deep and wide pools of 2,000 and 5,000 certificates
# (plus 100, 500 and 1,000 for the scaling rows), made by scripts/bench-data.sh in
# $OLVANTA_BENCH_DATA (default BUILD_DIR/bench-data); needs python3 with cryptography 48.
#
# Each time is the best of $OLVANTA_BENCH_REPS runs (default 5; the benchmarks in as many rounds
# over all inputs): the machine is shared, and the best run is the one least disturbed. The floor (scripts/bench-floor.py) counts the signature
# verifications no search can skip, priced with `openssl speed` before and after the
# measurements (the faster pricing is kept), plus one SHA-256 pass over the DER.
#
# The large cases follow: the workspace at its limits (scripts/bench-workspace.sh: 32 bundles of
# just under 8 MiB, about 494,000 certificates, and one of them) against their one-core floor.
#
# `openssl verify` gets the pool's self-signed certificates as -CAfile, the whole file as
# -untrusted and every certificate that issued nothing in the pool (the leaves), each in a file
# of its own, as arguments: one process checks every chain, as `olvanta-cli report` does.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/bench}
data=${OLVANTA_BENCH_DATA:-$build/bench-data}
reps=${OLVANTA_BENCH_REPS:-5}
ca=/etc/ssl/certs/ca-certificates.crt

cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target olvanta-cli analysis_bench app_state_bench >/dev/null
scripts/bench-data.sh "$data" >/dev/null
cli="$root/$build/src/cli/olvanta-cli"
[ -x "$cli" ] || cli="$build/src/cli/olvanta-cli"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

labels=(ca-bundle deep/2000 deep/5000 wide/2000 wide/5000)
declare -A file=([ca-bundle]=$ca)
for l in "${labels[@]:1}"; do file[$l]="$data/${l%/*}-${l#*/}.pem"; done

# Leaves and self-signed roots of each input, for openssl verify.
for l in "${labels[@]}"; do
  d="$work/split/${l//\//-}"
  python3 - "${file[$l]}" "$d" <<'PY'
import os, sys, warnings
from cryptography import x509
from cryptography.hazmat.primitives.serialization import Encoding
warnings.simplefilter("ignore")
certs = x509.load_pem_x509_certificates(open(sys.argv[1], "rb").read())
out = sys.argv[2]
os.makedirs(out)
def self_signed(c):
    if c.issuer.public_bytes() != c.subject.public_bytes():
        return False
    try:
        c.verify_directly_issued_by(c)
        return True
    except Exception:
        return False
issuers = {c.issuer.public_bytes() for c in certs if not self_signed(c)}
with open(os.path.join(out, "roots.pem"), "wb") as f:
    f.writelines(c.public_bytes(Encoding.PEM) for c in certs if self_signed(c))
n = 0
for c in certs:
    if c.subject.public_bytes() not in issuers:
        with open(os.path.join(out, f"leaf{n:05d}.pem"), "wb") as f:
            f.write(c.public_bytes(Encoding.PEM))
        n += 1
PY
done

echo "pricing the floor (1/2) ..." >&2
python3 scripts/bench-floor.py "${file[@]}" >"$work/floor1.json"

echo "benchmarks ..." >&2
export OLVANTA_BENCH_DATA="$data"
# Rounds of every benchmark once, so that a disturbed moment spoils one round, not all of one row.
for r in $(seq "$reps"); do
  for b in analysis_bench app_state_bench; do
    "$build/bench/$b" --benchmark_filter='^BM_(Analyze|State)/' --benchmark_format=json \
      >"$work/bench-$b-$r.json" 2>/dev/null
  done
done

best() {  # best NAME COMMAND...: the best wall time of $reps runs, in ns, appended to times.txt
  local name=$1 b= t start
  shift
  for _ in $(seq "$reps"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    t=$(($(date +%s%N) - start))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  echo "$name $b" >>"$work/times.txt"
}
echo "processes ..." >&2
for l in "${labels[@]}"; do
  f=${file[$l]}
  d="$work/split/${l//\//-}"
  best "cli $l" "$cli" report "$f"
  best "crl2pkcs7 $l" openssl crl2pkcs7 -nocrl -certfile "$f" -out /dev/null
  best "verify $l" openssl verify -no-CApath -CAfile "$d/roots.pem" -untrusted "$f" "$d"/leaf*.pem
  echo "leaves $l $(ls "$d" | grep -c '^leaf')" >>"$work/times.txt"
done

echo "pricing the floor (2/2) ..." >&2
python3 scripts/bench-floor.py --counts "$work/floor1.json" >"$work/floor2.json"

python3 - "$work" "$ca" "$data" "$reps" <<'PY'
import json, os, subprocess, sys
work, ca, data, reps = sys.argv[1:5]

ms = {}  # benchmark -> best time over the rounds
for name in sorted(os.listdir(work)):
    if not name.startswith("bench-"):
        continue
    for b in json.load(open(os.path.join(work, name)))["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        key = b["run_name"].removeprefix("BM_").removesuffix("/real_time")
        t = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[b["time_unit"]]
        ms[key] = min(t, ms.get(key, t))
times, leaves = {}, {}
for line in open(os.path.join(work, "times.txt")):
    kind, label, value = line.split()
    (leaves if kind == "leaves" else times)[(kind, label)] = int(value) / (1e6 if kind != "leaves" else 1)

floors = [json.load(open(os.path.join(work, f))) for f in ("floor1.json", "floor2.json")]
def path(label):
    return ca if label == "ca-bundle" else os.path.join(data, label.replace("/", "-") + ".pem")
def floor(label, kind):
    return min(f["files"][path(label)][kind] for f in floors) * 1e3

labels = ["ca-bundle", "deep/2000", "deep/5000", "wide/2000", "wide/5000"]
print(f"Machine: {os.cpu_count()} CPUs, {subprocess.run(['openssl', 'version'], capture_output=True, text=True).stdout.strip()}; best of {reps} runs each.")
rates = {k: max(f["rates"][k] for f in floors) for k in floors[0]["rates"]}
print("openssl speed, verifications/s: " + ", ".join(
    f"{k} {v:,.0f}" for k, v in sorted(rates.items()) if k != "sha256BytesPerSecond") +
      f"; SHA-256 {rates['sha256BytesPerSecond'] / 1e6:,.0f} MB/s")
print()
print("Floor: verifications no search can skip (self-signed tests + one edge to each chosen issuer),")
print("priced with openssl speed, + SHA-256 of the DER once. 'all edges' counts every issuer edge.")
print()
hdr = ("input", "certs", "verifs", "floor ms", "all-edges ms", "Analyze ms", "x floor",
       "State ms", "x floor")
print(f"{hdr[0]:11s} {hdr[1]:>6s} {hdr[2]:>7s} {hdr[3]:>9s} {hdr[4]:>12s} {hdr[5]:>11s} {hdr[6]:>8s} {hdr[7]:>9s} {hdr[8]:>8s}")
for l in labels:
    c = floors[0]["files"][path(l)]
    verifs = sum(c["selfTests"].values()) + sum(c["chosenEdges"].values())
    fl, fe = floor(l, "strictFloorSeconds"), floor(l, "edgeFloorSeconds")
    a, s = ms[f"Analyze/{l}"], ms[f"State/{l}"]
    print(f"{l:11s} {c['certificates']:6d} {verifs:7d} {fl:9.1f} {fe:12.1f} {a:11.1f} {a / fl:8.2f} {s:9.1f} {s / fl:8.2f}")
print()
hdr = ("input", "leaves", "olvanta-cli ms", "crl2pkcs7 ms", "verify ms", "cli/crl2pkcs7", "verify/cli")
print(f"{hdr[0]:11s} {hdr[1]:>6s} {hdr[2]:>15s} {hdr[3]:>13s} {hdr[4]:>10s} {hdr[5]:>14s} {hdr[6]:>11s}")
for l in labels:
    cli, p7, ver = times[("cli", l)], times[("crl2pkcs7", l)], times[("verify", l)]
    print(f"{l:11s} {int(leaves[('leaves', l)]):6d} {cli:15.1f} {p7:13.1f} {ver:10.1f} {cli / p7:14.2f} {ver / cli:11.2f}")
print()
print("Scaling (ten times the certificates):")
for shape in ("deep", "wide"):
    for small, large in ((100, 1000), (500, 5000)):
        for kind in ("Analyze", "State"):
            a, b = ms[f"{kind}/{shape}/{small}"], ms[f"{kind}/{shape}/{large}"]
            print(f"  {kind:7s} {shape}/{small} -> {large}: {a:8.1f} ms -> {b:8.1f} ms = {b / a:5.2f}x")
print()
print("Targets:")
def check(ok, text):
    print(f"  [{'met' if ok else 'MISSED'}] {text}")
r = ms["State/ca-bundle"] / floor("ca-bundle", "strictFloorSeconds")
check(r <= 2, f"State of the CA bundle within 2x its floor: {r:.2f}x")
for l in labels[1:]:
    ra = ms[f"Analyze/{l}"] / floor(l, "strictFloorSeconds")
    rs = ms[f"State/{l}"] / floor(l, "strictFloorSeconds")
    check(ra <= 2 and rs <= 2, f"{l}: Analyze {ra:.2f}x, State {rs:.2f}x the floor (within 2x)")
    v = times[("verify", l)] / times[("cli", l)]
    check(v >= 2, f"{l}: olvanta-cli report {v:.2f}x faster than openssl verify -untrusted (at least 2x)")
for shape in ("deep", "wide"):
    for small, large in ((100, 1000), (500, 5000)):
        for kind in ("Analyze", "State"):
            x = ms[f"{kind}/{shape}/{large}"] / ms[f"{kind}/{shape}/{small}"]
            check(x <= 12, f"{kind} {shape}/{small} -> {large}: {x:.2f}x the time (at most 12x)")
PY

echo
echo "The workspace at its limits:"
OLVANTA_BENCH_NO_BUILD=1 OLVANTA_BENCH_DATA="$data" scripts/bench-workspace.sh "$build"
