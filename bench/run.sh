#!/usr/bin/env bash
# Runs every benchmark, the callgrind counts and the module report, and writes
# the results table (what bench/README.md shows) to OUT/results.md.
#   bench/run.sh RELEASE_BUILD DIST_BUILD OUT
# RELEASE_BUILD holds bench/vestoq_bench (the `release` preset); DIST_BUILD is
# the build tree of the `dist` preset, which put the module that ships into
# build/dist beside it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 3 ]; then
  echo "usage: $0 RELEASE_BUILD DIST_BUILD OUT" >&2
  exit 2
fi
release=$1 dist_build=$2 out=$3
module="$(dirname "$dist_build")/dist/VESTOQ.qve"
bench="$release/bench/vestoq_bench"
mkdir -p "$out"

echo "== benchmarks (plug-in and replay side by side)" >&2
"$bench" --benchmark_out="$out/benchmarks.json" --benchmark_out_format=json
# A benchmark whose check failed is skipped with its error, and the program
# still ends with status 0: the run fails for it at the end, after the report.
bench_status=0
python3 - "$out/benchmarks.json" <<'CHECK' || bench_status=1
import json, sys
failed = [b["name"] + ": " + b.get("error_message", "")
          for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("error_occurred")]
for line in failed:
    print("== benchmark failed: " + line, file=sys.stderr)
sys.exit(1 if failed else 0)
CHECK

# The largest upgrade makes millions of host calls: under callgrind it would
# take the better part of an hour, so its instructions are not counted.
echo "== instructions (callgrind)" >&2
python3 "$here/callgrind.py" --bench "$bench" --out "$out" --skip Upgrade0to7/1000

echo "== module sections (the module that ships)" >&2
# A writable table, writable data of a kind the check does not allow or a
# static initialiser of ours fails the run, after the report; so does a
# library of the dist build that is missing (bench/sections.py).
module_status=0
python3 "$here/sections.py" --module "$module" --build "$dist_build" --json "$out/sections.json" > "$out/sections.md" || module_status=$?
cat "$out/sections.md"

python3 "$here/report.py" --dir "$out" > "$out/results.md"
echo "== results: $out/results.md" >&2
cat "$out/results.md"
if [ "$bench_status" -ne 0 ]; then
  echo "== a benchmark's check failed: see its error above" >&2
  exit 1
fi
if [ "$module_status" -ne 0 ]; then
  echo "== the module check failed: see the faults above" >&2
  exit "$module_status"
fi
