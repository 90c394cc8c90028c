#!/usr/bin/env python3
"""Holds every #include "folder/file.h" of the tree against cmake/layers.txt.

  check_layers.py SOURCE_ROOT [LAYERS_FILE]

Prints one line per include that reaches a layer its file may not use, and
exits 1 when there is any; also when a layer of the table is unknown, or the
table names a folder the tree lacks.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".cpp", ".h", ".cc", ".hpp")


def read_table(path):
    uses, files, section = {}, [], None
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if line in ("[uses]", "[files]"):
                section = line
                continue
            fields = line.split()
            if section == "[uses]":
                uses[fields[0]] = fields[1:]
            elif section == "[files]" and len(fields) == 2:
                files.append((fields[0], fields[1]))
            else:
                sys.exit("%s:%d: not understood: %s" % (path, number, line))
    return uses, files


def closure(uses, layer, seen=None):
    seen = set() if seen is None else seen
    if layer not in seen:
        seen.add(layer)
        for used in uses[layer]:
            closure(uses, used, seen)
    return seen


def layer_of(files, path):
    best = None
    for start, layer in files:
        if path.startswith(start) and (best is None or len(start) > len(best[0])):
            best = (start, layer)
    return best[1] if best else None


def main():
    root = sys.argv[1]
    table = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "cmake", "layers.txt")
    uses, files = read_table(table)
    faults = []
    for layer, used in uses.items():
        for u in used:
            if u not in uses:
                faults.append("%s: layer %s uses %s, which the table does not declare" % (table, layer, u))
    for start, layer in files:
        if layer not in uses:
            faults.append("%s: %s belongs to layer %s, which the table does not declare" % (table, start, layer))
        folder = start.rstrip("/") if start.endswith("/") else os.path.dirname(start)
        if not os.path.isdir(os.path.join(root, folder)):
            faults.append("%s: %s names no folder of the tree" % (table, start))
    if faults:
        print("\n".join(faults))
        return 1
    stand_ins = set().union(*(closure(uses, l) for l in uses if l.startswith("sim/")))

    checked = 0
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and d != "build"]
        for name in sorted(names):
            if not name.endswith(SOURCES):
                continue
            path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            layer = layer_of(files, path)
            if layer is None:
                continue
            allowed = closure(uses, layer)
            is_test = path.startswith("tests/")
            with open(os.path.join(root, path), errors="replace") as f:
                text = f.read()
            checked += 1
            for m in INCLUDE.finditer(text):
                target = m.group(1)
                line = text.count("\n", 0, m.start()) + 1
                target_layer = layer_of(files, target)
                if target_layer is None:
                    continue  # generated headers, our own headers beside the file
                # Tests may also reach the stand-ins; a tests/ header counts as its layer's.
                if not (target_layer in allowed or (is_test and target_layer in stand_ins)):
                    faults.append("%s:%d: includes %s: layer %s may not use %s" %
                                  (path, line, target, layer, target_layer))
    if faults:
        print("\n".join(faults))
        print("%d includes run against the layers of %s" % (len(faults), os.path.relpath(table, root)))
        return 1
    print("%d files: every include runs the way %s allows" % (checked, os.path.relpath(table, root)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
