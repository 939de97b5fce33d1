"""A build's CTest entries as CTest runs them.

    python3 scripts/ctest_entries.py list BUILD_DIR   the entries, as ctest --show-only=json-v1

CTest keeps a record of every run it makes in the build (Testing/Temporary,
written through one temporary name), a listing too: the entries are listed
from a copy of the build's CTest files in a temporary folder, so that no
run's record is touched, and each entry's working folder is told as it is in
the build. environment() gives an entry's environment as CTest makes it.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

# What ctest reads of a build to list its entries; the files CTestTestfile.cmake
# includes are named by their full paths and read where they are.
_CTEST_FILES = ("CTestTestfile.cmake", "CTestCustom.cmake", "DartConfiguration.tcl")


def list_entries(build):
    """The entries of the build (ctest's json-v1), or raises RuntimeError with why not."""
    build = os.path.realpath(build)
    if not os.path.isfile(os.path.join(build, "CTestTestfile.cmake")):
        raise RuntimeError("no CTest tree in %s" % build)
    with tempfile.TemporaryDirectory(prefix="ctest-entries.") as copy:
        copy = os.path.realpath(copy)
        for folder, _, files in os.walk(build):
            for name in files:
                if name in _CTEST_FILES:
                    target = os.path.join(copy, os.path.relpath(folder, build))
                    os.makedirs(target, exist_ok=True)
                    shutil.copy2(os.path.join(folder, name), os.path.join(target, name))
        done = subprocess.run(["ctest", "--show-only=json-v1"], cwd=copy, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        if done.returncode != 0:
            raise RuntimeError("ctest could not list the entries of %s:\n%s" % (
                build, done.stderr.decode(errors="replace")))
        listing = json.loads(done.stdout.decode("utf-8", "surrogateescape"))
    for test in listing.get("tests", []):
        for prop in test.get("properties", []):
            if prop.get("name") == "WORKING_DIRECTORY" and isinstance(prop.get("value"), str):
                where = prop["value"]
                if where == copy or where.startswith(copy + "/"):
                    prop["value"] = build + where[len(copy):]
    return listing


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def environment(base, entry_properties):
    """The environment CTest gives an entry: base with the entry's ENVIRONMENT
    set, then its ENVIRONMENT_MODIFICATION applied as CTest applies it. Raises
    ValueError for a modification CTest refuses."""
    env = dict(base)
    for item in entry_properties.get("ENVIRONMENT") or []:
        name, equals, value = item.partition("=")
        if equals:
            env[name] = value
        else:
            env.pop(name, None)
    # CTest gathers the changes first (None: unset), each read from the
    # environment above when it has none yet, then applies them.
    changes = {}

    def change(name, how):
        before = changes.get(name)
        if before is None:
            before = env.get(name, "")
        changes[name] = how(before)

    for item in entry_properties.get("ENVIRONMENT_MODIFICATION") or []:
        name, equals, rest = item.partition("=")
        op, colon, value = rest.partition(":")
        if not equals or not colon:
            raise ValueError("not NAME=OPERATION:VALUE: %r" % item)
        if op == "reset":
            changes.pop(name, None)
        elif op == "set":
            changes[name] = value
        elif op == "unset":
            changes[name] = None
        elif op == "string_append":
            change(name, lambda old: old + value)
        elif op == "string_prepend":
            change(name, lambda old: value + old)
        elif op in ("path_list_append", "cmake_list_append"):
            separator = ":" if op == "path_list_append" else ";"
            change(name, lambda old: old + separator + value if old else value)
        elif op in ("path_list_prepend", "cmake_list_prepend"):
            separator = ":" if op == "path_list_prepend" else ";"
            change(name, lambda old: value + separator + old if old else value)
        else:
            raise ValueError("unknown operation %r in %r" % (op, item))
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def main(arguments):
    if len(arguments) != 2 or arguments[0] != "list":
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        listing = list_entries(arguments[1])
    except (RuntimeError, OSError, ValueError) as error:
        print("ctest_entries: %s" % error, file=sys.stderr)
        return 1
    json.dump(listing, sys.stdout)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
