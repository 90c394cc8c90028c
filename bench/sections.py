#!/usr/bin/env python3
"""The size and sections of the module that ships.

  sections.py --module build/dist/VESTOQ.qve --build build/dist-build [--json OUT]

Reads the shipped VESTOQ.qve, and the plug-in's library libvestoq_core.a of the
build that made it (the dist preset's tree), with the mingw binutils and reports:
- the file size and every section of the module with its size and flags;
- where the default tables live: the section kind of every Version5Table_*
  symbol and of the rest of the tables' data in our objects (read-only: 'R');
- the writable data (.data, .bss) of each of our objects;
- static initialisers of ours: any object of libvestoq_core.a with a .ctors,
  .init_array or .CRT$XC* section, or a _GLOBAL__sub_I_ function.
Prints Markdown; exits 1 when a table is writable or an initialiser is found.
"""
import argparse
import json
import os
import re
import subprocess
import sys

OBJDUMP = "i686-w64-mingw32-objdump"
NM = "i686-w64-mingw32-nm"


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def sections(path):
    """[(name, size, flags)] from objdump -h."""
    out = run(OBJDUMP, "-h", path).splitlines()
    found = []
    for i, line in enumerate(out):
        m = re.match(r"^\s*\d+\s+(\S+)\s+([0-9a-fA-F]+)\s", line)
        if m:
            flags = out[i + 1].strip() if i + 1 < len(out) else ""
            found.append((m.group(1), int(m.group(2), 16), flags))
    return found


def member_sections(archive):
    """{member: [(name, size)]} for every object of an archive."""
    out = run(OBJDUMP, "-h", archive).splitlines()
    members = {}
    current = None
    for line in out:
        m = re.match(r"^(\S+\.o(?:bj)?):\s+file format", line)
        if m:
            current = m.group(1)
            members[current] = []
            continue
        m = re.match(r"^\s*\d+\s+(\S+)\s+([0-9a-fA-F]+)\s", line)
        if m and current:
            members[current].append((m.group(1), int(m.group(2), 16)))
    return members


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--module", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--json")
    args = ap.parse_args()
    module = args.module
    archive = os.path.join(args.build, "libvestoq_core.a")
    result = {"module": module, "size": os.path.getsize(module), "sections": [], "tables": {}, "initialisers": []}
    for name, size, flags in sections(module):
        result["sections"].append({"name": name, "size": size, "readonly": "READONLY" in flags,
                                   "code": "CODE" in flags})

    for line in run(NM, "-C", archive).splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and "Version5Table_" in parts[2] and parts[1] not in "Uu":
            result["tables"][parts[2]] = parts[1]
        if len(parts) == 3 and "_GLOBAL__sub_I" in parts[2]:
            result["initialisers"].append(parts[2])
    result["writable"] = []
    for member, secs in member_sections(archive).items():
        for name, size in secs:
            if size and (name == ".data" or name == ".bss" or name.startswith(".data$") or name.startswith(".bss$")):
                result["writable"].append("%s %s %d" % (member, name, size))
            if size and (name.startswith(".ctors") or name.startswith(".init_array") or name.startswith(".CRT$XC")):
                result["initialisers"].append("%s: %s (%d bytes)" % (member, name, size))

    print("Module `%s`: %d bytes\n" % (os.path.relpath(module), result["size"]))
    print("| section | bytes | kind |")
    print("|---|---:|---|")
    for s in result["sections"]:
        kind = "code" if s["code"] else ("read-only" if s["readonly"] else "writable")
        print("| `%s` | %d | %s |" % (s["name"], s["size"], kind))
    loaded = sum(s["size"] for s in result["sections"] if not s["name"].startswith(".debug"))
    print("\nLoaded sections (all but `.debug*`): %d bytes." % loaded)
    print("Writable data of our objects: %s" % ("none" if not result["writable"] else "; ".join(result["writable"])))
    writable = {k: v for k, v in result["tables"].items() if v not in "Rr"}
    print("\nTables: %d Version5Table_* objects, %s" % (
        len(result["tables"]), "all in read-only data" if not writable else "WRITABLE: %s" % writable))
    print("Static initialisers of ours: %s" % (
        "none" if not result["initialisers"] else "; ".join(result["initialisers"])))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f, indent=1)
    sys.exit(1 if writable or result["initialisers"] else 0)


if __name__ == "__main__":
    main()
