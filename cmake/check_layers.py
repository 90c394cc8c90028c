#!/usr/bin/env python3
"""Holds every #include of the tree against cmake/layers.txt.

  check_layers.py SOURCE_ROOT [LAYERS_FILE]
  check_layers.py --self-test

Prints one line per include that reaches a layer its file may not use, and
exits 1 when there is any; also when a layer of the table is unknown, the
table names a folder the tree lacks, or a source file belongs to no layer.
Includes are read in both forms, "folder/file.h" and <folder/file.h>, and a
quoted path relative to the including file ("../experts/x.h") counts as the
file it names. --self-test runs the check on small trees of its own, each with
one fault, and fails unless every fault is found.
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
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


def resolve(root, including, form, target):
    """The include's path from the top of the tree, as far as it can be told."""
    if form == '"' and (target.startswith(".") or "/../" in target):
        beside = os.path.normpath(os.path.join(os.path.dirname(including), target))
        return beside.replace(os.sep, "/")
    return os.path.normpath(target).replace(os.sep, "/")


def check(root, table):
    """The faults found, one line each, and the number of files checked."""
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
        return faults, 0
    # The stand-ins themselves, not what they use: a test may include a header
    # of sim/ but not, through that permission, one of the store.
    stand_ins = {layer for layer in uses if layer.startswith("sim/")}

    checked = 0
    for folder, dirs, names in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and d != "build")
        for name in sorted(names):
            if not name.endswith(SOURCES):
                continue
            path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            layer = layer_of(files, path)
            if layer is None:
                faults.append("%s: belongs to no layer of %s" % (path, os.path.relpath(table, root)))
                continue
            allowed = closure(uses, layer)
            is_test = path.startswith("tests/")
            with open(os.path.join(root, path), errors="replace") as f:
                text = f.read()
            checked += 1
            for m in INCLUDE.finditer(text):
                target = resolve(root, path, m.group(1), m.group(2))
                line = text.count("\n", 0, m.start()) + 1
                target_layer = layer_of(files, target)
                if target_layer is None:
                    continue  # the system's and the libraries' headers, generated headers
                # Tests may also reach the stand-ins; a tests/ header counts as its layer's.
                if not (target_layer in allowed or (is_test and target_layer in stand_ins)):
                    faults.append("%s:%d: includes %s: layer %s may not use %s" %
                                  (path, line, m.group(2), layer, target_layer))
    return faults, checked


SELF_TEST_TABLE = """
[uses]
base
low       base
high      low
sim/fake  low
[files]
base/          base
low/           low
high/          high
sim/fake/      sim/fake
tests/base_    base
tests/low_     low
tests/high_    high
"""

# Each case: the files of a tree (beside the table), and the start of the
# fault the check must report; None for a tree without a fault.
SELF_TEST_CASES = [
    ({"low/a.h": "", "high/b.cpp": '#include "low/a.h"\n'}, None),
    ({"high/b.h": "", "low/a.cpp": '#include "high/b.h"\n'}, "low/a.cpp:1: includes high/b.h"),
    ({"high/b.h": "", "low/a.cpp": "#include <high/b.h>\n"}, "low/a.cpp:1: includes high/b.h"),
    ({"high/b.h": "", "low/a.cpp": '#include "../high/b.h"\n'}, "low/a.cpp:1: includes ../high/b.h"),
    ({"high/b.h": "", "low/x/a.cpp": '  #  include "high/b.h"\n'}, "low/x/a.cpp:1: includes high/b.h"),
    ({"sim/fake/s.h": "", "low/a.h": "", "tests/low_t.cpp": '#include "sim/fake/s.h"\n#include "low/a.h"\n'},
     None),
    ({"high/b.h": "", "sim/fake/s.h": "", "tests/low_t.cpp": '#include "high/b.h"\n'},
     "tests/low_t.cpp:1: includes high/b.h"),
    ({"tests/high_support.h": "", "tests/low_t.cpp": '#include "tests/high_support.h"\n', "high/b.h": ""},
     "tests/low_t.cpp:1: includes tests/high_support.h"),
    ({"low/a.h": "", "sim/fake/s.h": "", "tests/base_t.cpp": '#include "low/a.h"\n'},
     "tests/base_t.cpp:1: includes low/a.h"),
    ({"low/a.h": "", "high/b.h": "", "other/c.cpp": ""}, "other/c.cpp: belongs to no layer"),
]


def self_test():
    failures = 0
    for files, expected in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            for directory in ("base", "low", "high", "sim/fake", "tests"):
                os.makedirs(os.path.join(root, directory), exist_ok=True)
            table = os.path.join(root, "layers.txt")
            with open(table, "w") as f:
                f.write(SELF_TEST_TABLE)
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            faults, _ = check(root, table)
            if expected is None and faults:
                print("a sound tree %s was faulted: %s" % (sorted(files), faults))
                failures += 1
            elif expected is not None and not any(f.startswith(expected) for f in faults):
                print("not found: '%s' in %s (found %s)" % (expected, sorted(files), faults))
                failures += 1
    print("%d cases, %d failed" % (len(SELF_TEST_CASES), failures))
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1]
    table = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "cmake", "layers.txt")
    faults, checked = check(root, table)
    if faults:
        print("\n".join(faults))
        print("%d includes or files run against the layers of %s" % (len(faults), os.path.relpath(table, root)))
        return 1
    print("%d files: every include runs the way %s allows" % (checked, os.path.relpath(table, root)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
