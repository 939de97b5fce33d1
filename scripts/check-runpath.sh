#!/usr/bin/env bash
# check-runpath.sh: does every program and library in a tree search for the
# libraries it needs only in folders of its own ($ORIGIN) and absolute ones?
# An empty element of its RUNPATH or RPATH, or a relative one, is taken from
# the folder the program was started in: a file there named like a library
# it needs (in a download folder, an unpacked archive) would be loaded and
# run. Run by CTest as "built_files_search_no_relative_folders".
#
#   bash scripts/check-runpath.sh DIR
set -euo pipefail
dir="${1:?folder to check}"
read -r -d '' check <<'PY' || true
import os, re, subprocess, sys

def loaded_elf(path):
    # Programs and shared libraries (ELF types EXEC and DYN), not objects.
    try:
        with open(path, "rb") as f:
            head = f.read(18)
    except OSError:
        return False
    if len(head) < 18 or head[:4] != b"\x7fELF":
        return False
    kind = int.from_bytes(head[16:18], "little" if head[5] == 1 else "big")
    return kind in (2, 3)

def bad_element(element):
    if element.startswith("/"):
        return False
    for origin in ("$ORIGIN", "${ORIGIN}"):
        if element == origin or element.startswith(origin + "/"):
            return False
    return True

checked = 0
faults = []
for top, folders, files in os.walk(sys.argv[1]):
    for name in files:
        path = os.path.join(top, name)
        if os.path.islink(path) or not loaded_elf(path):
            continue
        checked += 1
        out = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True).stdout
        for kind, value in re.findall(r"Library (runpath|rpath): \[(.*)\]", out):
            bad = [e for e in value.split(":") if bad_element(e)]
            if bad:
                faults.append("%s: %s [%s] has %s" % (path, kind.upper(), value,
                              ", ".join('"%s"' % e if e else "an empty element" for e in bad)))
if faults:
    print("Programs and libraries that would load libraries from the folder they are started in:")
    for fault in faults:
        print("  " + fault)
    sys.exit(1)
if checked == 0:
    sys.exit("no program or library in " + sys.argv[1])
print("none of %d programs and libraries searches a folder relative to where it is started" % checked)
PY
python3 -c "$check" "$dir"
