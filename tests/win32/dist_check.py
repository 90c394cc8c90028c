#!/usr/bin/env python3
"""What build/dist holds: the module that ships, stripped, and its debug
information beside it, which the module names in its debug link.

  dist_check.py OBJDUMP DIST_FOLDER

Fails (exit 1, one line per fault) unless:
- the folder holds VESTOQ.qve and VESTOQ.qve.debug and nothing else;
- VESTOQ.qve has no symbol table and no .debug_* section;
- its .gnu_debuglink names VESTOQ.qve.debug, with the CRC-32 of that file;
- VESTOQ.qve.debug carries the debug information (.debug_info, .debug_line).
"""
import os
import re
import subprocess
import sys
import zlib

MODULE = "VESTOQ.qve"
DEBUG = MODULE + ".debug"


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def section_names(objdump, path):
    return [m.group(1) for m in re.finditer(r"^\s*\d+\s+(\S+)\s+[0-9a-fA-F]+\s", run(objdump, "-h", path), re.M)]


def debug_link(objdump, path):
    """(file name, CRC) of the .gnu_debuglink section: the name, NUL padding to 4 bytes, a 32-bit CRC."""
    data = bytearray()
    for line in run(objdump, "-s", "-j", ".gnu_debuglink", path).splitlines():
        m = re.match(r"^\s*[0-9a-fA-F]+\s+((?:[0-9a-fA-F]{2,8}\s)+)", line + " ")
        if m:
            data += bytes.fromhex("".join(m.group(1).split()))
    if not data:
        return None, None
    name = bytes(data[: data.index(0)]).decode()
    crc = int.from_bytes(data[-4:], "little")
    return name, crc


def main():
    objdump, dist = sys.argv[1], sys.argv[2]
    faults = []
    found = sorted(os.listdir(dist)) if os.path.isdir(dist) else []
    if found != sorted([MODULE, DEBUG]):
        faults.append("%s holds %s, not just %s and %s" % (dist, found, MODULE, DEBUG))
    module, debug = os.path.join(dist, MODULE), os.path.join(dist, DEBUG)
    if os.path.isfile(module) and os.path.isfile(debug):
        if "no symbols" not in run(objdump, "-t", module):
            faults.append("%s keeps a symbol table" % MODULE)
        left = [s for s in section_names(objdump, module) if s.startswith(".debug")]
        if left:
            faults.append("%s keeps debug sections: %s" % (MODULE, " ".join(left)))
        name, crc = debug_link(objdump, module)
        with open(debug, "rb") as f:
            actual = zlib.crc32(f.read()) & 0xFFFFFFFF
        if name != DEBUG:
            faults.append("the debug link of %s names %r, not %r" % (MODULE, name, DEBUG))
        elif crc != actual:
            faults.append("the debug link's CRC 0x%08X is not that of %s (0x%08X)" % (crc, DEBUG, actual))
        missing = {".debug_info", ".debug_line"} - set(section_names(objdump, debug))
        if missing:
            faults.append("%s lacks %s" % (DEBUG, " ".join(sorted(missing))))
    for f in faults:
        print(f)
    if not faults:
        print("%s: %s stripped, its debug link names %s (CRC matches)" % (dist, MODULE, DEBUG))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
