#!/usr/bin/env bash
# Runs the benchmarks of one executable in turns, each alone in a process of its own, round
# after round, so that a busy machine weighs on ours and on its peer alike; prints the
# median, minimum and maximum time of each, the median of its counters, the peak memory of
# its process (a peer run as a process of its own counts in it), and the ratio of each pair
# asked for.
#   bash bench/take-turns.sh BENCH_EXECUTABLE [OURS=PEER ...]
# OURS and PEER are grep patterns naming one benchmark each (as --benchmark_list_tests
# prints them); every benchmark named in a pair runs, or all of them without pairs.
# ROUNDS (default 5) sets the rounds; MIN_TIME (seconds) is passed on when set.
set -euo pipefail
binary=$1
shift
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

echo "$(date -u '+%Y-%m-%d %H:%M UTC'); load:$(uptime | sed 's/.*load average://'); $(nproc) cores; ${ROUNDS:-5} rounds in turns"
python3 - "$binary" "${ROUNDS:-5}" "${MIN_TIME:-}" "${#names[@]}" "${names[@]}" "${pairs[@]}" <<'PY'
import json, os, re, statistics, subprocess, sys
binary, rounds, min_time, count = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
names = list(dict.fromkeys(sys.argv[5:5 + count]))
pairs = [p.split("=", 1) for p in sys.argv[5 + count:]]
times, counters, peaks = {}, {}, {}
for _ in range(rounds):
    for name in names:
        command = [binary, f"--benchmark_filter=^{re.escape(name)}$", "--benchmark_format=json"]
        if min_time:
            command.append(f"--benchmark_min_time={min_time}")
        child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        out = child.stdout.read()
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = status
        peaks.setdefault(name, []).append(usage.ru_maxrss / 1024)
        for b in json.loads(out or b"{}").get("benchmarks", []):
            if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                continue
            times.setdefault(name, []).append((b["real_time"], b["time_unit"]))
            for key in ("median_ns", "p99_ns", "max_ns", "items_per_second"):
                if key in b:
                    counters.setdefault(name, {}).setdefault(key, []).append(b[key])
def median(name):
    return statistics.median(v for v, _ in times[name])
for name in names:
    if name not in times:
        print(f"{name:56} (no result)")
        continue
    values = [v for v, _ in times[name]]
    unit = times[name][0][1]
    extra = "".join(f", {k} {statistics.median(v):.4g}" for k, v in counters.get(name, {}).items())
    print(f"{name:56} median {median(name):12.3f} {unit} (min {min(values):.3f}, max {max(values):.3f})"
          f", peak {statistics.median(peaks[name]):.1f} MB{extra}")
for ours, peer in pairs:
    if ours in times and peer in times:
        print(f"{ours} / {peer}: {median(ours) / median(peer):.2f}")
PY
