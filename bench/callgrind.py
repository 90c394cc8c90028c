#!/usr/bin/env python3
"""Instruction counts of each benchmark operation, with callgrind.

For every scenario of vestoq_bench, one run of the plug-in's operation and one
run of its replay are counted (only the measured region: the functions
vestoq_bench_measured_plugin and vestoq_bench_measured_replay and what they
call). Each function that callgrind saw is put in one category by the source
file it comes from:

  plug-in   entry/ experts/ store/ discovery/ upgrade/ tables/ platform/
  store     sim/host/                  the store stand-in
  system    sim/system/ sim/driver/    the simulated Windows and driver library
  harness   bench/ (but the counting allocator)
  runtime   everything else: the C and C++ runtime, the counting allocator

Runtime code is charged to whoever called it. The store's instructions are the
inclusive cost of every call from plug-in (or harness) code into the store;
the system's likewise; the plug-in's own are the rest, less the harness's own.

  callgrind.py --bench build/release/bench/vestoq_bench --out DIR [--skip NAME ...] [--only NAME ...]

Writes DIR/callgrind.json (one record per scenario) and prints a table.
"""
import argparse
import json
import os
import re
import subprocess
import sys

PLUGIN_DIRS = ("entry", "experts", "store", "discovery", "upgrade", "tables", "platform")


def category(path, root):
    if not path or path == "???":
        return "runtime"
    path = os.path.normpath(path)
    if not path.startswith(root + os.sep):
        return "runtime"
    rel = os.path.relpath(path, root)
    top = rel.split(os.sep)[0]
    if top in PLUGIN_DIRS:
        return "plugin"
    if rel.startswith(os.path.join("sim", "host")):
        return "store"
    if rel.startswith(os.path.join("sim", "system")) or rel.startswith(os.path.join("sim", "driver")):
        return "system"
    if top == "bench":
        return "runtime" if os.path.basename(rel).startswith("alloc_count") else "harness"
    return "runtime"


NAMED = re.compile(r"^\((\d+)\)(?: (.*))?$")


def parse(out_file, root):
    """Self cost per function and inclusive cost per call edge (caller, callee)."""
    names = {"fl": {}, "fn": {}}
    fn_file = {}
    self_cost = {}
    edges = {}
    current_file = None
    current_fn = None
    callee = None
    pending_call = False
    kinds = {"fl": "fl", "fi": "fl", "fe": "fl", "cfl": "fl", "cfi": "fl", "fn": "fn", "cfn": "fn"}

    def resolve(kind, text):
        m = NAMED.match(text)
        if not m:
            return text
        ident, name = m.group(1), m.group(2)
        table = names[kinds[kind]]
        if name is not None:
            table[ident] = name
        return table.get(ident, ident)

    with open(out_file) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            c = line[0]
            if c.isdigit() or c in "+-*":
                cost = int(line.split()[1]) if len(line.split()) > 1 else 0
                if pending_call:
                    key = (current_fn, callee)
                    edges[key] = edges.get(key, 0) + cost
                    pending_call = False
                else:
                    self_cost[current_fn] = self_cost.get(current_fn, 0) + cost
                continue
            key, _, value = line.partition("=")
            if key == "fl":
                current_file = resolve("fl", value)
            elif key in ("fi", "fe"):
                resolve(key, value)
            elif key in ("cfl", "cfi"):
                resolve(key, value)
            elif key == "fn":
                current_fn = resolve("fn", value)
                fn_file.setdefault(current_fn, current_file)
            elif key == "cfn":
                callee = resolve("cfn", value)
            elif key == "calls":
                pending_call = True
            elif key == "ob" or key == "cob":
                pass
    cats = {fn: category(path, root) for fn, path in fn_file.items()}
    return self_cost, edges, cats


def account(out_file, root):
    self_cost, edges, cats = parse(out_file, root)
    total = sum(self_cost.values())
    parts = {"store": 0, "system": 0}
    for (caller, callee), cost in edges.items():
        if caller == callee:
            continue
        if cats.get(caller, "runtime") in ("plugin", "harness") and cats.get(callee, "runtime") in parts:
            parts[cats[callee]] += cost
    harness = sum(c for fn, c in self_cost.items() if cats.get(fn) == "harness")
    own = total - parts["store"] - parts["system"] - harness
    # Where the plug-in's own instructions go: its functions' own cost, and the
    # runtime functions it calls (inclusive), the largest first.
    where = {}
    for fn, c in self_cost.items():
        if cats.get(fn) == "plugin":
            where[fn] = where.get(fn, 0) + c
    for (caller, callee), cost in edges.items():
        if cats.get(caller) == "plugin" and cats.get(callee, "runtime") == "runtime":
            where[callee] = where.get(callee, 0) + cost
    top = sorted(where.items(), key=lambda kv: -kv[1])[:8]
    return {"total": total, "store": parts["store"], "system": parts["system"], "harness": harness, "own": own,
            "top": [[fn[:160], c] for fn, c in top]}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--skip", nargs="*", default=[])
    ap.add_argument("--only", nargs="*", default=[])
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    listing = subprocess.run([args.bench, "--list"], check=True, capture_output=True, text=True).stdout
    scenarios = [(l.split()[0], int(l.split()[1])) for l in listing.splitlines() if l.strip()]
    records = []
    for name, rows in scenarios:
        if name in args.skip or (args.only and name not in args.only):
            continue
        record = {"name": name, "rows": rows}
        for mode in ("plugin", "replay"):
            out_file = os.path.join(args.out, "callgrind.%s.%s.out" % (name.replace("/", "_"), mode))
            cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file,
                   "--collect-atstart=no", "--toggle-collect=vestoq_bench_measured_" + mode,
                   args.bench, "--once=" + name] + (["--replay"] if mode == "replay" else [])
            run = subprocess.run(cmd, capture_output=True, text=True)
            if run.returncode != 0:
                sys.stderr.write(run.stdout + run.stderr)
                raise SystemExit("callgrind run failed: " + " ".join(cmd))
            record[mode] = account(out_file, os.path.abspath(args.root))
        records.append(record)
        p, r = record["plugin"], record["replay"]
        share = 100.0 * p["own"] / p["total"] if p["total"] else 0.0
        line = "%-22s total %12d  own %11d (%5.2f%%)  store %12d  system %9d  | replay: store %12d  dispatch %9d" % (
            name, p["total"], p["own"], share, p["store"], p["system"], r["store"], r["harness"])
        if rows:
            line += "  per row: total %.0f own %.1f" % (p["total"] / rows, p["own"] / rows)
        print(line, flush=True)
    with open(os.path.join(args.out, "callgrind.json"), "w") as f:
        json.dump(records, f, indent=1)


if __name__ == "__main__":
    main()
