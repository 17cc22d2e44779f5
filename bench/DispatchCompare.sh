#!/usr/bin/env bash
# Compares the dispatch benchmark of a base revision (default: main) with this tree's on the
# same machine. The base is built in a side folder with this tree's benchmark source, so
# both run the same measurements; each benchmark runs on the base and then on this tree,
# right after each other, several rounds, so a busy machine weighs on both alike. Prints
# the medians side by side.
#   bash bench/DispatchCompare.sh [base-revision]
# ROUNDS (default 3) sets the rounds; FILTER, a grep pattern, picks benchmarks by name.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-main}
side=${SIDE_DIR:-build-base}
build=${BUILD_DIR:-build}
rounds=${ROUNDS:-3}

rm -rf "$side/src"
mkdir -p "$side/src"
git archive "$base" | tar -x -C "$side/src"
# The benchmark needs its peer linked, which an older base does not do.
cp bench/DispatchBench.cpp bench/CMakeLists.txt "$side/src/bench/"
cmake -S "$side/src" -B "$side/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALE_BUILD_TESTS=OFF >/dev/null
cmake --build "$side/build" -j4 --target DispatchBench >/dev/null
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j4 --target DispatchBench >/dev/null

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
names=$("$build/bench/DispatchBench" --benchmark_list_tests=true | grep -E -- "${FILTER:-.}")
echo "$names" >"$results/order"
for round in $(seq "$rounds"); do
    for name in $names; do
        filter="^${name}\$"
        for which in base tree; do
            binary="$side/build/bench/DispatchBench"
            [ "$which" = tree ] && binary="$build/bench/DispatchBench"
            "$binary" --benchmark_filter="$filter" --benchmark_format=json \
                >"$results/$which.$round.$(echo "$name" | tr '/:' '__').json" 2>/dev/null
        done
    done
done

echo "base: $base ($(git rev-parse --short "$base")); tree: $(git rev-parse --short HEAD)$(git diff --quiet HEAD || echo ' + changes'); $rounds rounds, medians"
python3 - "$results" <<'PY'
import glob, json, os, statistics, sys
rows = {}
order = open(os.path.join(sys.argv[1], "order")).read().split()
for path in glob.glob(os.path.join(sys.argv[1], "*.json")):
    which = os.path.basename(path).split(".")[0]
    for b in json.load(open(path))["benchmarks"]:
        value = b.get("items_per_second")
        rows.setdefault(b["name"], {}).setdefault(which, []).append(
            (value, "items/s") if value else (b["real_time"], b["time_unit"]))
def show(samples):
    value, unit = statistics.median(samples)[0], samples[0][1]
    return f"{value / 1e6:10.2f} M/s" if unit == "items/s" else f"{value:10.2f} {unit:3}"
print(f"{'benchmark':48} {'base':>14} {'tree':>14}")
for name in sorted(rows, key=order.index):
    print(f"{name:48} {show(rows[name]['base']):>14} {show(rows[name]['tree']):>14}")
PY
