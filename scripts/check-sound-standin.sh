#!/usr/bin/env bash
# check-sound-standin.sh: does every test find the stand-in sound system
# (bin/standin-sound/libportaudio.so.2 of the build) before the machine's? A
# test that started the real one would start JACK, whose store in /dev/shm
# every program of the user shares, and a test killed inside it would leave
# that store locked for good. Tests about the machine's sound system carry
# the label "real-sound". Run by CTest as "tests_use_the_stand_in_sound_system".
#
# For each entry, in the environment CTest gives it (this one's own, without
# the stand-in's folder, with the entry's ENVIRONMENT and
# ENVIRONMENT_MODIFICATION), the loader is asked which libportaudio.so.2 the
# entry's programs (its command and the programs it names by their full
# paths) would load: it must be the build's stand-in. The entries are read
# without touching the build's record of a CTest run (scripts/ctest_entries.py).
#
#   bash scripts/check-sound-standin.sh BUILD_DIR STANDIN_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build_dir="${1:?build folder}"
standin_dir="${2:?folder of the stand-in sound system}"
# Debian's own (scripts/packages.txt), not whatever else is first on PATH.
python="$(command -v /usr/bin/python3 || command -v python3)"
read -r -d '' check <<'PY' || true
import concurrent.futures, os, re, shutil, subprocess, sys
sys.path.insert(0, sys.argv[1])
import ctest_entries

build, standin_dir = sys.argv[2], os.path.realpath(sys.argv[3])
standin = os.path.realpath(os.path.join(standin_dir, "libportaudio.so.2"))

# What the entries bring themselves: the stand-in's folder is taken out of
# what this check was started with (CTest gives it to this check too).
base = dict(os.environ)
kept = [f for f in base.get("LD_LIBRARY_PATH", "").split(":")
        if f and os.path.realpath(f) != standin_dir]
base["LD_LIBRARY_PATH"] = ":".join(kept)
if not kept:
    del base["LD_LIBRARY_PATH"]

def is_elf(path):
    try:
        with open(path, "rb") as file:
            return file.read(4) == b"\x7fELF"
    except OSError:
        return False

def programs(command, env):
    """The programs an entry starts: its command, and any argument that is a program by its full path."""
    first = command[0] if "/" in command[0] else shutil.which(command[0], path=env.get("PATH"))
    found = [first or command[0]]
    found += [a for a in command[1:] if a.startswith("/") and os.access(a, os.X_OK) and is_elf(a)]
    return found

def finds(program, env):
    """The libportaudio.so.2 that the loader gives the program in env, or why none."""
    if not is_elf(program):
        return "no program it can ask about (%s)" % program
    env = dict(env)
    env["LD_PRELOAD"] = ("libportaudio.so.2 " + env.get("LD_PRELOAD", "")).strip()
    done = subprocess.run(["ldd", program], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    for line in done.stdout.decode(errors="replace").splitlines():
        found = re.match(r"\s*libportaudio\.so\.2 => (.*) \(0x[0-9a-f]+\)$", line)
        if found:
            return os.path.realpath(found.group(1))
    return "no libportaudio.so.2 at all"

try:
    tests = ctest_entries.list_entries(build)["tests"]
except (RuntimeError, OSError, ValueError) as error:
    sys.exit("check-sound-standin: %s" % error)
# Each program is asked once per environment it is started in.
asked, wrong, checked = {}, {}, 0
for test in tests:
    properties = ctest_entries.properties(test)
    if "real-sound" in (properties.get("LABELS") or []) or not test.get("command"):
        continue
    checked += 1
    try:
        env = ctest_entries.environment(base, properties)
    except ValueError as error:
        wrong.setdefault("CTest cannot make its environment: %s" % error, []).append(test["name"])
        continue
    # What the loader reads of it.
    key = tuple(sorted((k, v) for k, v in env.items() if k.startswith("LD_") or k == "GLIBC_TUNABLES"))
    for program in programs(test["command"], env):
        asked.setdefault((program, key), (env, []))[1].append(test["name"])
with concurrent.futures.ThreadPoolExecutor(8) as pool:
    answers = dict(zip(asked, pool.map(lambda item: finds(item[0], asked[item][0]), asked)))
for (program, key), (_, names) in asked.items():
    if answers[(program, key)] != standin:
        wrong.setdefault("%s finds %s" % (program, answers[(program, key)]), []).extend(names)
if wrong:
    print("Tests that would start the machine's sound system, not the stand-in %s (give them "
          "ENVIRONMENT_MODIFICATION ${SONVIA_TEST_ENVIRONMENT}, or the label real-sound if they are "
          "about it):" % standin)
    if not os.path.isfile(standin):
        print("  (the stand-in is not built)")
    for why, names in sorted(wrong.items()):
        names = sorted(set(names))
        shown = ", ".join(n if len(n) <= 80 else n[:77] + "..." for n in names[:3])
        print("  %s: %d entries (%s%s)" % (why, len(names), shown, ", ..." if len(names) > 3 else ""))
    sys.exit(1)
print("every one of %d entries finds the stand-in sound system first (%d programs asked)"
      % (checked, len({program for program, _ in asked})))
PY
"$python" -c "$check" "$here" "$build_dir" "$standin_dir"
