#!/usr/bin/env python3
"""The size and sections of the module that ships, and what our objects put there.

  sections.py --module build/dist/VESTOQ.qve --build build/dist-build [--json OUT] [--objdump TOOL]
  sections.py --self-test --cxx COMPILER --ar ARCHIVER [--objdump TOOL]

Reads the shipped VESTOQ.qve, and every object of the plug-in's libraries in
the build tree that made it (the dist preset's), with the mingw binutils. That
build lists its libraries in BUILD/module_libraries.txt (root CMakeLists.txt):
each static library of our folders, and the objects of each object library.
Prints Markdown:
- the file size and every section of the module with its size and kind;
- where the default tables live: every Version5Table_* symbol must be in
  read-only data;
- the writable data of our objects, each of the kinds listed in ALLOWED below;
  any other is a fault;
- static initialisers of ours: any object with a .ctors, .init_array or
  .CRT$XC* section, or a _GLOBAL__sub_I_ function, is a fault.
Exits 1 on a fault, after the report; 2 when the check cannot run (no list, a
library of the list missing, a tool missing or failing).

--self-test compiles small objects of its own, each case with one fault or
none, and runs the check on them.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

LIBRARIES = "module_libraries.txt"
UNWIND_LIBRARY = "vestoq_unwind_registration"


class CannotRun(Exception):
    pass


def run(*cmd):
    try:
        return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    except FileNotFoundError:
        raise CannotRun("%s: not found" % cmd[0])
    except subprocess.CalledProcessError as e:
        raise CannotRun("%s failed (%d): %s" % (" ".join(cmd), e.returncode, e.stderr.strip()))


def writable(section):
    return "ALLOC" in section["flags"] and "READONLY" not in section["flags"] and "CODE" not in section["flags"]


class Object:
    def __init__(self, library, name):
        self.library, self.name = library, name
        self.sections = []  # {"name", "size", "flags"}, in the file's order
        self.symbols = []  # (section index, name): the symbols defined in the object
        self.relocations = {}  # section name: [(offset, type, target)]

    def own_symbols(self, index):
        """The symbols defined in section `index` but the section's own."""
        name = self.sections[index]["name"]
        return [s for i, s in self.symbols if i == index and s != name]


def read_objects(objdump, library, path):
    """[Object] of an archive or an object file, from one objdump -C -h -t -r."""
    objects = []
    current, relocated = None, None
    lines = iter(run(objdump, "-C", "-h", "-t", "-r", path).splitlines())
    for line in lines:
        m = re.match(r"^(\S.*?):\s+file format \S+$", line)
        if m:
            current = Object(library, os.path.basename(m.group(1)))
            objects.append(current)
            relocated = None
            continue
        if current is None:
            continue
        m = re.match(r"^\s*\d+\s+(\S+)\s+([0-9a-fA-F]{8})\s", line)
        if m:
            flags = next(lines, "").strip()
            current.sections.append({"name": m.group(1), "size": int(m.group(2), 16), "flags": flags})
            continue
        # [ 55](sec  2)(fl 0x00)(ty    0)(scl   3) (nx 1) 0x00000000 .data: sections count from 1, 0 is undefined
        m = re.match(r"^\[\s*\d+\]\(sec\s+(-?\d+)\).*?\(nx \d+\) 0x[0-9a-fA-F]+ (.*)$", line)
        if m:
            number = int(m.group(1))
            if number > 0:
                current.symbols.append((number - 1, m.group(2)))
            continue
        m = re.match(r"^RELOCATION RECORDS FOR \[(.*)\]:$", line)
        if m:
            relocated = current.relocations.setdefault(m.group(1), [])
            continue
        m = re.match(r"^([0-9a-fA-F]{8}) (\S+)\s+(.*)$", line)
        if m and relocated is not None:
            relocated.append((int(m.group(1), 16), m.group(2), m.group(3)))
        elif not line.strip():
            relocated = None
    for obj in objects:
        if any(index >= len(obj.sections) for index, _ in obj.symbols):
            raise CannotRun("%s: %s(%s) has symbols in sections objdump did not list" % (path, library, obj.name))
    return objects


def unwinding_references(obj, index):
    """The .data that the compiler writes beside its exception tables when
    they name a type or the personality routine: one pointer per entry, each a
    relocation to the typeinfo of a caught exception or to
    __gxx_personality_v0, and no variable of its own."""
    section = obj.sections[index]
    relocations = obj.relocations.get(section["name"], [])
    return (section["name"] == ".data" and not obj.own_symbols(index) and
            sorted(r[0] for r in relocations) == list(range(0, section["size"], 4)) and
            section["size"] == 4 * len(relocations) and
            all(kind == "dir32" and (target.startswith("typeinfo for ") or target == "__gxx_personality_v0")
                for _, kind, target in relocations))


def unwind_registration_record(obj, index):
    """The record with which the entry routine registers the module's unwind
    tables with its own unwinder (platform/unwind_registration.cpp): the
    module's one piece of state of its own, in .bss."""
    return (obj.library == UNWIND_LIBRARY and obj.sections[index]["name"] == ".bss" and
            obj.own_symbols(index) == ["plat::(anonymous namespace)::registration"])


def exception_tables(obj, index):
    """The compiler's exception tables (.gcc_except_table): writable in the
    object only because they hold relocated pointers; ld's script for PE
    places them in .text, read-only in the module."""
    return obj.sections[index]["name"] == ".gcc_except_table"


# The writable data that our objects may have: (kind, test of one section,
# whether the report names each object). Nothing else writable: no variable of
# ours, no table, no cache.
ALLOWED = [
    ("the compiler's references for exception unwinding (typeinfo of caught exceptions, the personality "
     "routine)", unwinding_references, True),
    ("the unwind registration record", unwind_registration_record, True),
    ("exception tables, placed in `.text` by the linker", exception_tables, False),
]

TABLE = re.compile(r"(^|::)Version5Table_\w+$")
INITIALISER_SECTION = re.compile(r"^(\.ctors|\.init_array|\.CRT\$XC)")
INITIALISER_FUNCTION = re.compile(r"_GLOBAL__(sub_)?I_")


def read_libraries(build, objdump):
    """(module path, [(library, kind, paths)], [Object]) of the build's list."""
    listing = os.path.join(build, LIBRARIES)
    if not os.path.isfile(listing):
        raise CannotRun("%s is missing: build the dist preset (cmake --workflow --preset dist)" % listing)
    module, libraries, objects = None, [], []
    with open(listing) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "module" and len(fields) == 2:
                module = fields[1]
            elif fields[0] in ("library", "objects") and len(fields) >= 3:
                libraries.append((fields[1], fields[0], fields[2:]))
            elif line.strip():
                raise CannotRun("%s: a line of no known kind: %s" % (listing, line.strip()))
    if module is None or not libraries:
        raise CannotRun("%s names no module or no library" % listing)
    for library, kind, paths in libraries:
        for path in paths:
            if not os.path.isfile(path):
                raise CannotRun("%s of %s is missing: build the dist preset (cmake --workflow --preset dist)" %
                                (path, library))
            objects += read_objects(objdump, library, path)
    return module, libraries, objects


def check_objects(objects):
    """The tables, the writable data and the initialisers of our objects."""
    result = {"tables": {}, "writable": [], "refused": [], "initialisers": []}
    for obj in objects:
        where = "%s(%s)" % (obj.library, obj.name)
        for index, name in obj.symbols:
            if TABLE.search(name):
                section = obj.sections[index]
                read_only = "READONLY" in section["flags"] and "CODE" not in section["flags"]
                result["tables"][name] = "read-only" if read_only else "writable (%s)" % section["name"]
            if INITIALISER_FUNCTION.search(name):
                result["initialisers"].append("%s: %s" % (where, name))
        for index, section in enumerate(obj.sections):
            if not section["size"]:
                continue
            if INITIALISER_SECTION.match(section["name"]):
                result["initialisers"].append("%s: %s (%d bytes)" % (where, section["name"], section["size"]))
            elif writable(section):
                entry = {"object": where, "section": section["name"], "size": section["size"]}
                kind = next((k for k, allows, _ in ALLOWED if allows(obj, index)), None)
                if kind is None:
                    entry["symbols"] = obj.own_symbols(index)
                    result["refused"].append(entry)
                else:
                    entry["kind"] = kind
                    result["writable"].append(entry)
    return result


def faults_of(result):
    faults = []
    if not result["tables"]:
        faults.append("no Version5Table_* table in the libraries read")
    faults += ["table %s is %s" % (n, k) for n, k in sorted(result["tables"].items()) if k != "read-only"]
    faults += ["writable data not allowed: %s %s %d bytes%s" %
               (e["object"], e["section"], e["size"], " (%s)" % ", ".join(e["symbols"]) if e["symbols"] else "")
               for e in result["refused"]]
    faults += ["static initialiser: %s" % i for i in result["initialisers"]]
    return faults


def module_sections(objdump, module):
    out = run(objdump, "-h", module).splitlines()
    found = []
    for i, line in enumerate(out):
        m = re.match(r"^\s*\d+\s+(\S+)\s+([0-9a-fA-F]+)\s", line)
        if m:
            flags = out[i + 1] if i + 1 < len(out) else ""
            found.append({"name": m.group(1), "size": int(m.group(2), 16), "readonly": "READONLY" in flags,
                          "code": "CODE" in flags})
    return found


def report(module, libraries, objects, result, sections):
    print("Module `%s`: %d bytes\n" % (os.path.relpath(module), os.path.getsize(module)))
    print("| section | bytes | kind |")
    print("|---|---:|---|")
    for s in sections:
        kind = "code" if s["code"] else ("read-only" if s["readonly"] else "writable")
        print("| `%s` | %d | %s |" % (s["name"], s["size"], kind))
    loaded = sum(s["size"] for s in sections if not s["name"].startswith(".debug"))
    print("\nLoaded sections (all but `.debug*`): %d bytes.\n" % loaded)
    counts = {}
    for obj in objects:
        counts[obj.library] = counts.get(obj.library, 0) + 1
    print("Objects read: %d, of %s." % (len(objects), ", ".join(
        "`%s` (%d%s)" % (name, counts.get(name, 0), ", object library" if kind == "objects" else "")
        for name, kind, _ in libraries)))
    print("Writable data of our objects, by kind:")
    for kind, _, named in ALLOWED:
        entries = [e for e in result["writable"] if e["kind"] == kind]
        text = "none"
        if entries:
            text = "%d bytes in %d object%s" % (sum(e["size"] for e in entries), len(entries),
                                               "s" if len(entries) > 1 else "")
            if named:
                text += ": " + "; ".join("%s %s %d" % (e["object"], e["section"], e["size"]) for e in entries)
        print("- %s: %s" % (kind, text))
    print("- any other: %s" % ("none" if not result["refused"] else "NOT ALLOWED, in %d sections" %
                               len(result["refused"])))
    writable_tables = {n: k for n, k in result["tables"].items() if k != "read-only"}
    print("\nTables: %d Version5Table_* objects, %s" % (
        len(result["tables"]), "all in read-only data" if not writable_tables else "WRITABLE: %s" % writable_tables))
    print("Static initialisers of ours: %s" % (
        "none" if not result["initialisers"] else "; ".join(result["initialisers"])))


def check(args):
    module, libraries, objects = read_libraries(args.build, args.objdump)
    if os.path.realpath(module) != os.path.realpath(args.module):
        raise CannotRun("%s lists the libraries of %s, not of %s" % (os.path.join(args.build, LIBRARIES), module,
                                                                   args.module))
    if not os.path.isfile(args.module):
        raise CannotRun("%s is missing: build the dist preset (cmake --workflow --preset dist)" % args.module)
    result = check_objects(objects)
    sections = module_sections(args.objdump, args.module)
    report(args.module, libraries, objects, result, sections)
    faults = faults_of(result)
    if faults:
        print("\nThe module check failed:\n" + "\n".join("- " + f for f in faults))
    if args.json:
        result.update({"module": args.module, "size": os.path.getsize(args.module), "sections": sections,
                       "libraries": [{"name": n, "kind": k, "paths": p} for n, k, p in libraries],
                       "faults": faults})
        with open(args.json, "w") as f:
            json.dump(result, f, indent=1)
    return 1 if faults else 0


# ---- the check on objects of its own ------------------------------------------------------------
SELF_TEST_SOURCES = {
    "table.cpp": "namespace tables { extern const unsigned char Version5Table_1[] = {1, 2, 3}; }\n",
    "writable_table.cpp": "namespace tables { unsigned char Version5Table_2[] = {1, 2, 3}; }\n",
    "catches.cpp": "#include <stdexcept>\n"
                   "int Guarded(int (*f)()) { try { return f(); } catch (const std::runtime_error&) { return 1; } }\n",
    "registration.cpp": "namespace plat { namespace { struct { unsigned char record[64]; const void* tables; }"
                        " registration; }\n"
                        "void Remember(const void* t) { registration.tables = t; }\n"
                        "const void* Remembered() { return registration.tables; } }\n",
    "counter.cpp": "int counter = 1;\nint Next() { return ++counter; }\n",
    "hits.cpp": "static int hits;\nint Hit() { return ++hits; }\n",
    "initialiser.cpp": "#include <string>\nextern const std::string name = std::string(40, 'a');\n",
}
SOUND = [("vestoq_tables", ["table.cpp", "catches.cpp"]), (UNWIND_LIBRARY, ["registration.cpp"])]

# Each case: the libraries (name, sources), and the start of the fault the
# check must report; None where it must report none. "missing" is a library
# that the list names and the build did not make.
SELF_TEST_CASES = [
    (SOUND, None),
    (SOUND + [("vestoq_writable", ["writable_table.cpp"])], "table tables::Version5Table_2 is writable (.data)"),
    (SOUND + [("vestoq_counter", ["counter.cpp"])],
     "writable data not allowed: vestoq_counter(counter.cpp.obj) .data 4 bytes (counter)"),
    (SOUND + [("vestoq_hits", ["hits.cpp"])], "writable data not allowed: vestoq_hits(hits.cpp.obj) .bss"),
    ([("vestoq_tables", ["table.cpp"]), ("vestoq_other", ["registration.cpp"])],
     "writable data not allowed: vestoq_other(registration.cpp.obj) .bss"),
    (SOUND + [("vestoq_name", ["initialiser.cpp"])], "static initialiser: vestoq_name(initialiser.cpp.obj)"),
    ([("vestoq_catches", ["catches.cpp"])], "no Version5Table_* table"),
    (SOUND + [("missing", [])], "cannot run: "),
]


def self_test(args):
    failures = 0
    with tempfile.TemporaryDirectory() as build:
        objects = {}
        for source, text in SELF_TEST_SOURCES.items():
            path = os.path.join(build, source)
            with open(path, "w") as f:
                f.write(text)
            objects[source] = path + ".obj"
            run(args.cxx, "-std=c++17", "-O2", "-c", path, "-o", objects[source])
        for case, (libraries, expected) in enumerate(SELF_TEST_CASES):
            lines = ["module\t%s" % os.path.join(build, "VESTOQ.qve")]
            for name, sources in libraries:
                archive = os.path.join(build, "%d_lib%s.a" % (case, name))
                if sources:
                    run(args.ar, "rcs", archive, *[objects[s] for s in sources])
                lines.append("library\t%s\t%s" % (name, archive))
            with open(os.path.join(build, LIBRARIES), "w") as f:
                f.write("\n".join(lines) + "\n")
            try:
                _, _, read = read_libraries(build, args.objdump)
                faults = faults_of(check_objects(read))
            except CannotRun as e:
                faults = ["cannot run: %s" % e]
            named = " + ".join(n for n, _ in libraries)
            if expected is None and faults:
                print("sound libraries %s were faulted: %s" % (named, faults))
                failures += 1
            elif expected is not None and not any(f.startswith(expected) for f in faults):
                print("not found: '%s' in %s (found %s)" % (expected, named, faults))
                failures += 1
    print("%d cases, %d failed" % (len(SELF_TEST_CASES), failures))
    return 1 if failures else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--module")
    ap.add_argument("--build")
    ap.add_argument("--json")
    ap.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    ap.add_argument("--self-test", action="store_true")
    ap.add_argument("--cxx")
    ap.add_argument("--ar")
    args = ap.parse_args()
    if args.self_test != bool(args.cxx and args.ar) or (not args.self_test and not (args.module and args.build)):
        ap.error("give --module and --build, or --self-test with --cxx and --ar")
    try:
        return self_test(args) if args.self_test else check(args)
    except CannotRun as e:
        print("sections.py: cannot run: %s" % e, file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
