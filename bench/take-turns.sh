#!/usr/bin/env bash
# Runs the benchmarks of one executable in turns, each alone in a process of its own, round
# after round, so that a busy machine weighs on ours and on its peer alike; prints the
# median, minimum and maximum of each, and the ratio of each pair asked for.
#   bash bench/take-turns.sh BENCH_EXECUTABLE [OURS=PEER ...]
# OURS and PEER are grep patterns naming one benchmark each (as --benchmark_list_tests
# prints them); every benchmark named in a pair runs, or all of them without pairs.
# ROUNDS (default 5) sets the rounds; MIN_TIME (seconds) is passed on when set.
set -euo pipefail
binary=$1
shift
rounds=${ROUNDS:-5}
all=$("$binary" --benchmark_list_tests=true)
pick() { grep -E -m1 -- "$1" <<<"$all" || { echo "no benchmark matches $1" >&2; exit 1; }; }
names=()
pairs=()
for pair in "$@"; do
    ours=$(pick "${pair%%=*}")
    peer=$(pick "${pair#*=}")
    names+=("$ours" "$peer")
    pairs+=("$ours=$peer")
done
[ ${#names[@]} -gt 0 ] || mapfile -t names <<<"$all"
mapfile -t names < <(printf '%s\n' "${names[@]}" | awk '!seen[$0]++')

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
printf '%s\n' "${names[@]}" >"$results/order"
printf '%s\n' "${pairs[@]}" >"$results/pairs"
for round in $(seq "$rounds"); do
    for name in "${names[@]}"; do
        filter="^$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$name")\$"
        "$binary" --benchmark_filter="$filter" --benchmark_format=json \
            ${MIN_TIME:+--benchmark_min_time=$MIN_TIME} \
            >"$results/$round.$(tr '/:' '__' <<<"$name").json" 2>/dev/null
    done
done

echo "$(date -u '+%Y-%m-%d %H:%M UTC'); load:$(uptime | sed 's/.*load average://'); $(nproc) cores; $rounds rounds in turns"
python3 - "$results" <<'PY'
import glob, json, os, statistics, sys
folder = sys.argv[1]
order = open(os.path.join(folder, "order")).read().split("\n")
order = [n for n in order if n]
pairs = [p.split("=", 1) for p in open(os.path.join(folder, "pairs")).read().split("\n") if p]
times = {}
for path in glob.glob(os.path.join(folder, "*.json")):
    for b in json.load(open(path)).get("benchmarks", []):
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        times.setdefault(b["run_name"] if b["run_name"] in order else b["name"], []).append(
            (b["real_time"], b["time_unit"]))
def row(name):
    samples = times.get(name)
    if not samples:
        return f"{name:56} (no result)"
    unit = samples[0][1]
    values = [v for v, _ in samples]
    return f"{name:56} median {statistics.median(values):12.3f} {unit}  (min {min(values):.3f}, max {max(values):.3f})"
for name in order:
    print(row(name))
for ours, peer in pairs:
    if times.get(ours) and times.get(peer):
        ratio = statistics.median(v for v, _ in times[ours]) / statistics.median(v for v, _ in times[peer])
        print(f"{ours} / {peer}: {ratio:.2f}")
PY
