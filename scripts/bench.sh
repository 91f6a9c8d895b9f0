#!/usr/bin/env bash
# Builds every benchmark (Release, bench/<module>/) and runs each, then prints every
# figure beside its baseline from bench/baselines.json and checks the goals listed
# there (a benchmark run in repetitions gives the median of them as its figure):
# a figure at most so many times another of the same run ("at_most"), at
# most so many milliseconds ("at_most_ms"), or at most so much more than another
# ("at_most_more", for memory in MB); with "above", both are taken as what
# they hold above that third figure ("at_most" x: memory grown with the
# register, say). A benchmark whose counters end in "_mb"
# gives those counters as its figures ("<benchmark>:<counter>"), not its time.
# A benchmark that stops with an error fails the run.
# Arguments go to every benchmark binary, e.g. --benchmark_filter=Report.
# TLG_BENCH_RECORD=1 records new baselines: every binary is run
# TLG_BENCH_RECORD_RUNS times (default 3, at least 3) and each figure recorded
# is its median over those runs, as are the figures printed and checked
# against the goals; a run that one busy moment slowed does not decide it.
# TLG_BENCH_RECORD=new records the same way only the figures that have no
# baseline yet (a new benchmark's), and keeps every other baseline as it is.
# TLG_BENCH_BASELINES names another baseline file (default bench/baselines.json).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
baselines="${TLG_BENCH_BASELINES:-$here/bench/baselines.json}"
runs=1
record="${TLG_BENCH_RECORD:-0}"
if [ "$record" != 0 ] && [ "$record" != 1 ] && [ "$record" != new ]; then
  echo "bench: TLG_BENCH_RECORD must be 0, 1 or new, not '$record'" >&2
  exit 1
fi
if [ "$record" != 0 ]; then
  runs="${TLG_BENCH_RECORD_RUNS:-3}"
  if ! [[ "$runs" =~ ^[0-9]+$ ]] || [ "$runs" -lt 3 ]; then
    echo "bench: TLG_BENCH_RECORD_RUNS must be a whole number of at least 3, not '$runs'" >&2
    exit 1
  fi
fi
"$here/scripts/install-deps.sh"
build="${TLG_BENCH_BUILD_DIR:-$here/build-bench}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTLG_BUILD_TESTS=OFF -DTLG_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)"

results=$(mktemp -d)
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$results" "$runtime"' EXIT

status=0
mapfile -t binaries < <(find "$build/bench" -mindepth 2 -maxdepth 2 -type f -executable | sort)
if [ "${#binaries[@]}" -eq 0 ]; then
  echo "bench: no benchmark was built under $build/bench" >&2
  exit 1
fi
# Each whole run (every binary once) writes its results to a folder of its own.
for run in $(seq 1 "$runs"); do
  mkdir "$results/$run"
  for b in "${binaries[@]}"; do
    name=$(basename "$b")
    if [ "$runs" -gt 1 ]; then echo "== $name (run $run of $runs)"; else echo "== $name"; fi
    if ! (cd "$(dirname "$b")" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" \
          "$b" --benchmark_out="$results/$run/$name.json" --benchmark_out_format=json "$@"); then
      echo "bench: $name failed" >&2
      status=1
    fi
  done
done

python3 - "$baselines" "$results" "$record" <<'PY' || status=1
import json, os, statistics, sys

baseline_file, results_dir, record = sys.argv[1], sys.argv[2], sys.argv[3]
to_ms = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

# A benchmark that stopped with an error (SkipWithError) gives no figure and
# fails the run, with its message.
errors = {}

def figures(run_dir):
    now = {}
    for f in sorted(os.listdir(run_dir)):
        binary = f[:-len(".json")]
        with open(os.path.join(run_dir, f)) as fh:
            try:
                runs = json.load(fh).get("benchmarks", [])
            except json.JSONDecodeError:
                continue
        # A benchmark run in repetitions counts as the median of them, not as
        # any one repetition.
        repeated = {r.get("run_name") for r in runs if r.get("run_type") == "aggregate"}
        for r in runs:
            if r.get("run_type") == "aggregate" and r.get("aggregate_name") != "median":
                continue
            if r.get("run_type") != "aggregate" and r.get("run_name") in repeated:
                continue
            name = r.get("run_name", r["name"])
            if "error_occurred" in r and r["error_occurred"]:
                errors.setdefault(f"{binary}/{name}", r.get("error_message", ""))
                continue
            sizes = {k: v for k, v in r.items() if k.endswith("_mb") and isinstance(v, (int, float))}
            if sizes:
                for k, v in sizes.items():
                    now[f"{binary}/{name}:{k}"] = v
            else:
                now[f"{binary}/{name}"] = r["real_time"] * to_ms[r.get("time_unit", "ns")]
    return now

# Each figure as the median over the whole runs that gave it (one run: its own).
per_run = [figures(os.path.join(results_dir, d)) for d in sorted(os.listdir(results_dir), key=int)]
now = {k: statistics.median(run[k] for run in per_run if k in run) for k in set().union(*per_run)}
if len(per_run) > 1:
    print(f"\nfigures: the median of {len(per_run)} runs")
    short = sorted(k for k in now if sum(k in run for run in per_run) < len(per_run))
    if short:
        print("given by only some runs: " + ", ".join(short))

base = {"figures": {}, "goals": []}
if os.path.exists(baseline_file):
    with open(baseline_file) as fh:
        base = json.load(fh)

width = max([len(k) for k in now] + [9])
print(f"\n{'benchmark (ms, or MB for :*_mb)':<{width}}  {'now':>10}  {'baseline':>10}  {'ratio':>6}")
for key in sorted(now):
    was = base["figures"].get(key)
    ratio = f"{now[key] / was:6.2f}" if was else "     -"
    was_text = f"{was:10.2f}" if was else "         -"
    print(f"{key:<{width}}  {now[key]:10.2f}  {was_text}  {ratio}")
missing = sorted(set(base["figures"]) - set(now))
if missing:
    print("not run this time: " + ", ".join(missing))

failed = len(errors)
if errors:
    print("\nstopped with an error:")
for key in sorted(errors):
    print(f"  FAILED {key}: {errors[key]}")
if base["goals"]:
    print("\ngoals (the figures above):")
for g in base["goals"]:
    a = now.get(g["figure"])
    b = now.get(g["over"]) if "over" in g else 0
    floor = now.get(g["above"]) if "above" in g else 0
    if a is None or b is None or floor is None:
        print(f"  {g['figure']}{' / ' + g['over'] if 'over' in g else ''}: not run")
        continue
    if "above" in g:
        ok = a - floor <= g["at_most"] * (b - floor)
        ratio = (a - floor) / (b - floor) if b != floor else float("inf")
        text = (f"{g['figure']} = {ratio:.2f} x {g['over']}, both above {g['above']} "
                f"(goal: at most {g['at_most']} x)")
    elif "at_most_ms" in g:
        ok = a <= g["at_most_ms"]
        text = f"{g['figure']} = {a:.2f} ms (goal: at most {g['at_most_ms']} ms)"
    elif "at_most_more" in g:
        ok = a - b <= g["at_most_more"]
        text = f"{g['figure']} = {a - b:+.1f} over {g['over']} (goal: at most {g['at_most_more']} more)"
    else:
        ok = a <= g["at_most"] * b
        text = f"{g['figure']} = {a / b:.2f} x {g['over']} (goal: at most {g['at_most']} x)"
    failed += not ok
    print(f"  {'ok ' if ok else 'MISSED'} {text}")

if record != "0":
    recorded = {k: v for k, v in now.items() if record == "1" or k not in base["figures"]}
    kept = {} if record == "1" else base["figures"]
    base["figures"] = dict(sorted({**kept, **{k: round(v, 3) for k, v in recorded.items()}}.items()))
    if record == "new":
        print("\nnew baselines: " + (", ".join(sorted(recorded)) or "none"))
    with open(baseline_file, "w") as fh:
        json.dump(base, fh, indent=2, ensure_ascii=False)
        fh.write("\n")
    print(f"\nbaselines written to {baseline_file}")
sys.exit(1 if failed else 0)
PY
exit $status
