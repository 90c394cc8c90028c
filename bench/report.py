#!/usr/bin/env python3
"""The results table of one benchmark run, in Markdown.

  report.py --dir OUT

Reads OUT/benchmarks.json (Google Benchmark's JSON), OUT/callgrind.json
(callgrind.py) and, when present, OUT/sections.md (sections.py) and prints the
table that bench/README.md holds, headed by the date and the machine.
"""
import argparse
import datetime
import json
import os
import platform


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, %d CPUs, %s %s" % (model, os.cpu_count() or 0, platform.system(), platform.release())


def number(v, digits=0):
    return ("{:,.%df}" % digits).format(v)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True)
    args = ap.parse_args()
    with open(os.path.join(args.dir, "benchmarks.json")) as f:
        bench = json.load(f)
    timed = {}
    for b in bench["benchmarks"]:
        name = b["name"].split("/iterations:")[0]
        timed[name] = b
    counted = {}
    path = os.path.join(args.dir, "callgrind.json")
    if os.path.exists(path):
        with open(path) as f:
            counted = {r["name"]: r for r in json.load(f)}

    when = bench.get("context", {}).get("date") or datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M UTC")
    print("Run of %s on %s." % (when, machine()))
    print()
    print("| operation | host calls | plug-in µs | replay µs | ratio | instructions | plug-in own | own % "
          "| store | system | replay instructions | instruction ratio | per row: all / own "
          "| own allocations | path-walk allocations |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name, b in timed.items():
        if b.get("error_occurred"):
            print("| %s | failed: %s |" % (name, b.get("error_message", "")))
            continue
        c = counted.get(name)
        cells = [name, number(b["calls"]), number(b["real_time"], 1), number(b["replay_us"], 1),
                 "%.2f" % b["ratio"]]
        if c:
            p, r = c["plugin"], c["replay"]
            cells += [number(p["total"]), number(p["own"]), "%.2f" % (100.0 * p["own"] / p["total"]),
                      number(p["store"]), number(p["system"]), number(r["total"]), "%.3f" % (p["total"] / r["total"])]
            rows = c["rows"]
            cells.append("%s / %s" % (number(p["total"] / rows), number(p["own"] / rows)) if rows else "")
        else:
            cells += ["not counted"] + [""] * 7
        cells.append(number(b["own_allocs"], 1))
        cells.append(number(b["walk_allocs"]) if "walk_allocs" in b else "")
        print("| " + " | ".join(cells) + " |")
    sections = os.path.join(args.dir, "sections.md")
    if os.path.exists(sections):
        print()
        with open(sections) as f:
            print(f.read().rstrip())


if __name__ == "__main__":
    main()
