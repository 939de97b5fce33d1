#!/usr/bin/env bash
# check-tests.sh: do the tests pass by chance? Not part of CI.
#
#   1. every test as CTest runs it (a fresh process each), repeated, while a
#      load it starts keeps every processor busy;
#   2. every test binary once as one process, its tests shuffled with a
#      printed seed (as CTest starts it: working folder, environment with the
#      entry's ENVIRONMENT and ENVIRONMENT_MODIFICATION, X server);
#   3. what the runs left: processes they started that still run, and
#      entries in their temporary folder and XDG_RUNTIME_DIR.
#
# Tests and load run under `nice -n 10` unless --no-nice is given. The runs
# get a temporary folder (in $TMPDIR, or /tmp) and XDG_RUNTIME_DIR of their
# own, removed at the end. Each run is the child of a reaper that every
# process it started comes back to once orphaned, whatever it did with its
# environment or session, so what a run left is told from the rest of the
# machine's processes. However this script ends (a SIGKILL too), its runs and
# its load end with it and its temporary folder goes. Each failure is told
# with the command that repeats it under the same conditions (this script,
# for that entry or binary alone).
# Exits non-zero if a test or CTest failed or anything was left.
#
#   bash scripts/check-tests.sh [options]
#     -b DIR        use this build as it is (default: build build/ first)
#     -n N          repeat each CTest entry until it fails, at most N times (3)
#     -R REGEX      only CTest entries matching REGEX, and the binaries holding them
#     -E REGEX      leave out CTest entries matching REGEX, and binaries holding only those
#     -s SEED       shuffle seed (1-99999); give it again for more runs (default: random)
#     -r N          repeat each shuffled binary's tests N times (--gtest_repeat, 1)
#     -j N          tests or binaries at a time (default: twice the processors)
#     -t SECONDS    longest run of one shuffled binary (1800)
#     -g SECONDS    how long what a run started may take to end after it (10)
#     -o DIR        logs go into a new folder in DIR (default: check-tests/ in the build);
#                   nothing in DIR is removed
#     --binary NAME only the shuffled binary NAME
#     --no-load     no load of our own
#     --no-nice     tests and load at normal priority
#     --no-repeat   skip part 1        --no-shuffle   skip part 2
set -uo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
# The processors it may run on: nproc alone would follow OMP_NUM_THREADS.
cpus="$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)"
build="" logs_in="" repeat=3 regex="" exclude="" binary="" seeds=() gtest_repeat=1 jobs=$((2 * cpus))
binary_limit=1800 grace=10 load=1 nice_level=10 part_repeat=1 part_shuffle=1
# Debian's own (scripts/packages.txt), as the tests use it, not whatever else is first on PATH.
python="$(command -v /usr/bin/python3 || command -v python3)"
usage() { sed -n '/^#   bash/,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
# A whole number from LEAST to MOST (nine digits at most), printed plainly;
# anything else is refused: the shell would read it as an expression.
whole() {  # whole OPTION VALUE LEAST [MOST]
  if [[ $2 =~ ^[0-9]{1,9}$ ]] && [ "$((10#$2))" -ge "$3" ] && [ "$((10#$2))" -le "${4:-999999999}" ]; then
    echo "$((10#$2))"
  else
    echo "check-tests: $1 takes a whole number from $3${4:+ to $4}, not \"$2\"" >&2
    return 1
  fi
}
while [ "$#" -gt 0 ]; do
  case "$1" in
    -b|-n|-R|-E|-s|-r|-j|-t|-g|-o|--binary) [ "$#" -ge 2 ] && [ -n "$2" ] || usage ;;
  esac
  case "$1" in
    -b) build="$(cd -- "$2" && pwd)" || exit 2; shift ;;
    -n) repeat="$(whole -n "$2" 1)" || exit 2; shift ;;
    -R) regex="$2"; shift ;;
    -E) exclude="$2"; shift ;;
    -s) seeds+=("$(whole -s "$2" 1 99999)") || exit 2; shift ;;
    -r) gtest_repeat="$(whole -r "$2" 1)" || exit 2; shift ;;
    -j) jobs="$(whole -j "$2" 1)" || exit 2; shift ;;
    -t) binary_limit="$(whole -t "$2" 1)" || exit 2; shift ;;
    -g) grace="$(whole -g "$2" 0)" || exit 2; shift ;;
    -o) logs_in="$2"; shift ;;
    --binary) binary="$2"; shift ;;
    --no-load) load=0 ;;
    --no-nice) nice_level=0 ;;
    --no-repeat) part_repeat=0 ;;
    --no-shuffle) part_shuffle=0 ;;
    *) usage ;;
  esac
  shift
done
[ "${#seeds[@]}" -gt 0 ] || seeds=($((RANDOM % 99999 + 1)))
if [ -z "$build" ]; then
  build="$top/build"
  mkdir -p "$build"
  bash "$top/scripts/build.sh" "$build" >"$build/check-tests-build.log" 2>&1 || {
    echo "The build failed; see $build/check-tests-build.log" >&2
    exit 1
  }
fi
[ -f "$build/CTestTestfile.cmake" ] || { echo "No CTest tree in $build" >&2; exit 2; }

# The command that repeats a failure under this run's conditions; the
# entry or binary is added to it.
again=(bash "$top/scripts/check-tests.sh" -b "$build" -g "$grace")
[ -z "$logs_in" ] || again+=(-o "$(realpath -m -- "$logs_in")")
[ "$load" = 1 ] || again+=(--no-load)
[ "$nice_level" != 0 ] || again+=(--no-nice)
quoted() { local line; line="$(printf '%q ' "$@")"; printf '%s\n' "${line% }"; }

# Everything this run starts carries this mark in its environment: what
# escaped the reapers is still told by it.
mark="SONVIA_CHECK_RUN=$$-$RANDOM"
export "${mark?}"
work="$(mktemp -d "${TMPDIR:-/tmp}/sonvia-check.XXXXXX")" && work="$(cd "$work" && pwd)" || exit 2
# Reachable by every user, as /tmp is: some tests become another user
# (nobody) and meet the test process at a socket in TMPDIR.
chmod 0755 "$work" && mkdir -m 1777 "$work/t" && mkdir -m 0700 "$work/r" && mkdir "$work/locks" "$work/bin" ||
  { rm -rf "$work"; exit 2; }
# The folder goes once this script has ended, however it ended: a SIGKILL
# runs no trap. Not a job of the script's, and without the run's mark.
env -u SONVIA_CHECK_RUN "$python" -c '
import os, select, shutil, signal, sys
for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(number, signal.SIG_IGN)
check, work = int(sys.argv[1]), sys.argv[2]
end = os.pidfd_open(check)
if os.getppid() == check:
    select.select([end], [], [])
shutil.rmtree(work, ignore_errors=True)' "$$" "$work" </dev/null >/dev/null 2>&1 &
disown

# Processes that carry the mark, but for this script and the subshell asking.
left_processes() {
  local dir pid entries entry
  for dir in /proc/[0-9]*; do
    pid="${dir#/proc/}"
    [ "$pid" = "$$" ] || [ "$pid" = "$BASHPID" ] && continue
    mapfile -d '' entries 2>/dev/null <"$dir/environ" || continue
    for entry in "${entries[@]}"; do
      if [ "$entry" = "$mark" ]; then
        printf '%s %s\n' "$pid" "$(tr '\0' ' ' <"$dir/cmdline" 2>/dev/null | cut -c1-160)"
        break
      fi
    done
  done
}

load_pids=()
# Ends what this run started and left: the load, the runs, and any process
# carrying the mark, each by its id.
stop_all() {
  local pid
  for pid in "${load_pids[@]}" $(jobs -p); do
    kill -- "$pid" 2>/dev/null
  done
  wait 2>/dev/null
  load_pids=()
}
trap 'stop_all; while read -r pid _; do kill -KILL "$pid" 2>/dev/null; done < <(left_processes); rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

[ -n "$logs_in" ] || logs_in="$build/check-tests"
logs_in="$(realpath -m -- "$logs_in")"
mkdir -p "$logs_in" && logs="$(mktemp -d "$logs_in/$(date +%Y%m%d-%H%M%S).XXXX")" || exit 2
export TMPDIR="$work/t" XDG_RUNTIME_DIR="$work/r"
unset DISPLAY WAYLAND_DISPLAY
if [ "$(id -u)" = 0 ] && ! setpriv --reuid=65534 --regid=65534 --clear-groups test -w "$TMPDIR" 2>/dev/null; then
  echo "check-tests: the user nobody cannot reach $TMPDIR, so the tests that become that user fail;" \
    "give a TMPDIR every user can reach" >&2
fi

# reaper.py CHECK LEFT GRACE TITLE COMMAND...: runs the command with every
# process it starts coming back here once orphaned (a child subreaper). Once
# the command has ended, what it started gets GRACE seconds to end; what
# still runs then is written to LEFT under TITLE and killed. Exits with the
# command's status (128 plus the signal that ended it). Should CHECK (this
# script, one of its ancestors) end first, it kills all it started and ends.
cat >"$work/reaper.py" <<'EOF' || exit 2
import ctypes, os, select, signal, sys, time

check, left_file, grace, title, command = int(sys.argv[1]), sys.argv[2], float(sys.argv[3]), sys.argv[4], sys.argv[5:]
libc = ctypes.CDLL(None, use_errno=True)
if libc.prctl(36, 1, 0, 0, 0) != 0:  # PR_SET_CHILD_SUBREAPER
    sys.exit("check-tests: no subreaper: " + os.strerror(ctypes.get_errno()))

def processes():
    """Every process's parent, by id."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry, "rb") as stat:
                    fields = stat.read().rsplit(b")", 1)[1].split()
            except (OSError, IndexError):
                continue
            parents[int(entry)] = int(fields[1])
    return parents

def descendants():
    parents, found, todo = processes(), [], [os.getpid()]
    while todo:
        pid = todo.pop()
        children = [child for child, parent in parents.items() if parent == pid]
        found += children
        todo += children
    return found

def reap():
    try:
        while os.waitpid(-1, os.WNOHANG)[0] != 0:
            pass
    except ChildProcessError:
        pass

def kill_all():
    """Kills every process this one started, until none is left."""
    left = descendants()
    while left:
        for process in left:
            try:
                os.kill(process, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            os.wait()
        except ChildProcessError:
            pass
        reap()
        left = descendants()

def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as line:
            return line.read().replace(b"\0", b" ").decode(errors="replace").strip()[:160]
    except OSError:
        return "?"

# The check's end, taken while it is still an ancestor of this process (so
# the id is still the check's): once it has ended, nothing more is run.
try:
    check_end = os.pidfd_open(check)
except ProcessLookupError:
    sys.exit(1)
parents, ancestor = processes(), os.getppid()
while ancestor > 1 and ancestor != check:
    ancestor = parents.get(ancestor, 0)
if ancestor != check:
    sys.exit(1)

# Every child's end wakes the loops below, which wait for them at once:
# orphans are not left as zombies while a test waits for them to go.
woken, wake = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
signal.set_wakeup_fd(wake)
signal.signal(signal.SIGCHLD, lambda number, frame: None)

def wait_for(ends, timeout=None):
    """Waits for one of the ends, a child's end or the time; ends the run if the check has ended."""
    poller = select.poll()
    for end in ends + [woken, check_end]:
        poller.register(end, select.POLLIN)
    poller.poll(None if timeout is None else timeout * 1000)
    try:
        while os.read(woken, 512):
            pass
    except BlockingIOError:
        pass
    if select.select([check_end], [], [], 0)[0]:
        kill_all()
        sys.exit(1)

# As a shell starts a command: a background job's ignored signals and
# Python's own are not the test's.
try:
    pid = os.posix_spawnp(command[0], command, os.environ,
                          setsigdef=(signal.SIGPIPE, signal.SIGXFSZ, signal.SIGINT, signal.SIGQUIT, signal.SIGCHLD))
except OSError as error:
    print("check-tests: cannot run %s: %s" % (command[0], error.strerror), file=sys.stderr)
    sys.exit(127)
status = None
def forward(number, frame):
    if status is None:
        os.kill(pid, number)
for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(number, forward)
command_end = os.pidfd_open(pid)
while status is None:
    try:
        while True:
            ended, how = os.waitpid(-1, os.WNOHANG)
            if ended == 0:
                break
            if ended == pid:
                status = os.waitstatus_to_exitcode(how)
    except ChildProcessError:
        pass
    if status is None:
        wait_for([command_end])
os.close(command_end)

# Until the time is up, every child this process has (the orphans among
# them keep coming) is waited for.
deadline = time.monotonic() + grace
while True:
    reap()
    children = [child for child, parent in processes().items() if parent == os.getpid()]
    remaining = deadline - time.monotonic()
    if not children or remaining <= 0:
        break
    ends = []
    for child in children:
        try:
            ends.append(os.pidfd_open(child))
        except ProcessLookupError:
            pass
    wait_for(ends, remaining)
    for end in ends:
        os.close(end)

left = descendants()
if left:
    with open(left_file, "a", encoding="utf-8") as out:
        out.write(title + "\n" + "".join("  %d %s\n" % (process, command_line(process)) for process in left))
kill_all()
sys.exit(128 - status if status < 0 else status)
EOF

# Each loop is killed when this script ends, however it ends (a SIGKILL too);
# one that finds itself orphaned already (the script gone before it was
# armed) ends at once.
if [ "$load" = 1 ]; then
  for _ in $(seq "$cpus"); do
    nice -n "$nice_level" setpriv --pdeathsig KILL bash -c '[ "$PPID" = "$1" ] || exit 0; while :; do :; done' load "$$" &
    load_pids+=($!)
  done
fi

failures="$work/failures"
: >"$failures"
echo "check-tests: build $build, logs $logs, nice $nice_level, load $([ "$load" = 1 ] && echo "$cpus busy loops" || echo none)"

# Part 1: every entry as CTest runs it, repeated.
if [ "$part_repeat" = 1 ]; then
  args=(--test-dir "$build" --repeat "until-fail:$repeat" -j "$jobs" --output-on-failure --no-tests=error)
  [ -n "$regex" ] && args+=(-R "$regex")
  [ -n "$exclude" ] && args+=(-E "$exclude")
  echo "== CTest entries, each up to $repeat times, $jobs at a time (log: $logs/ctest.log)"
  nice -n "$nice_level" "$python" "$work/reaper.py" "$$" "$work/left.ctest" "$grace" "after the CTest entries:" \
    ctest "${args[@]}" >"$logs/ctest.log" 2>&1 &
  wait $!
  status=$?
  tail -n 3 "$logs/ctest.log" | sed 's/^/   /'
  # Every entry CTest names as failed, whatever its name holds; CTest's own
  # failure (a tree it cannot read, no entry) when it names none.
  "$python" - "$logs/ctest.log" "$status" "$regex" "$exclude" "${again[@]}" -n "$repeat" --no-shuffle <<'EOF' >>"$failures" ||
import re, shlex, sys
log, status, regex, exclude, again = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5:]
sys.stdout.reconfigure(encoding="utf-8", errors="surrogateescape")
lines = open(log, encoding="utf-8", errors="surrogateescape").read().split("\n")
failed = []
if "The following tests FAILED:" in lines:
    for line in lines[lines.index("The following tests FAILED:") + 1:]:
        # "<number> - <name> (<why>)": the name may hold blanks and parentheses, the why none.
        found = re.fullmatch(r"\s*\d+ - (.*) \(([^()]*)\)", line)
        if not found:
            break
        failed.append(found.groups())
for name, why in failed:
    exact = "^" + re.sub(r"([\\^$.|?*+()\[\]{}])", r"\\\1", name) + "$"
    print("ctest %s (%s)\n  %s\n" % (name, why, shlex.join(again + ["-R", exact])), end="")
if status != 0 and not failed:
    selection = (["-R", regex] if regex else []) + (["-E", exclude] if exclude else [])
    print("ctest ended with status %d, naming no entry (log %s)\n  %s\n"
              % (status, log, shlex.join(again + selection)), end="")
EOF
    printf 'the CTest log could not be read (log %s)\n  %s\n' "$logs/ctest.log" \
      "$(quoted "${again[@]}" -n "$repeat" --no-shuffle)" >>"$failures"
fi

# Part 2: every binary as one process, shuffled. A runner per binary, made
# from CTest's own entries (read without touching the record of part 1's
# run): its command without the one-test filter, in the entry's working
# folder and the environment CTest gives it.
if [ "$part_shuffle" = 1 ]; then
  if ! "$python" "$top/scripts/ctest_entries.py" list "$build" >"$work/tests.json" 2>"$logs/ctest-list.log"; then
    printf 'ctest could not list the entries (log %s)\n  %s\n' "$logs/ctest-list.log" \
      "$(quoted "${again[@]}" --no-repeat)" >>"$failures"
    part_shuffle=0
  fi
fi
if [ "$part_shuffle" = 1 ]; then
  # Each runner's data: its name, its time in whole seconds and its locks,
  # each ended by a NUL, so that no name breaks it.
  "$python" - "$work/tests.json" "$work/bin" "$regex" "$exclude" "$binary" "$top/scripts" <<'EOF' ||
import json, re, sys
tests, out, regex, exclude, only = json.load(open(sys.argv[1]))["tests"], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
scripts = sys.argv[6]
RUNNER = """import os, sys
sys.path.insert(0, %r)
import ctest_entries
try:
    os.chdir(%r)
    environment = ctest_entries.environment(os.environ, %r)
    command = %r + sys.argv[1:]
    os.execvpe(command[0], command, environment)
except (OSError, ValueError) as error:
    print("check-tests: cannot run it as CTest does: %%s" %% error, file=sys.stderr)
    sys.exit(127)
"""
binaries = {}
for test in tests:
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    command = [a for a in test.get("command", []) if not a.startswith("--gtest_")]
    # Only test binaries: a CMake script run as a test takes no test options.
    if not command or props.get("DISABLED") or command[0].endswith("/cmake"):
        continue
    key = tuple(command)
    entry = binaries.setdefault(key, {"match": False, "timeout": 0, "props": props})
    entry["match"] |= ((not regex or re.search(regex, test["name"]) is not None)
                       and not (exclude and re.search(exclude, test["name"])))
    try:
        timeout = float(props.get("TIMEOUT", 1500))
    except (TypeError, ValueError):
        timeout = 1500
    # CTest's 0 is no time-out: the check's own limit then (and for what is no time at all).
    entry["timeout"] += timeout if 0 < timeout < 1e9 else 1e9
number = 0
for command, entry in binaries.items():
    name = command[-1].rsplit("/", 1)[-1]
    if not entry["match"] or (only and name != only):
        continue
    props = entry["props"]
    number += 1
    # Python, which takes every name and byte as data (repr), and becomes the test binary.
    runner = RUNNER % (scripts, props.get("WORKING_DIRECTORY", "."),
                       {k: props.get(k) for k in ("ENVIRONMENT", "ENVIRONMENT_MODIFICATION")}, list(command))
    with open("%s/%03d.py" % (out, number), "w", encoding="utf-8", errors="surrogateescape") as file:
        file.write(runner)
    # A lock's file is named by the lock's bytes in hexadecimal; the locks are
    # taken in this order, so that no two runs wait on each other.
    locks = sorted({lock.encode("utf-8", "surrogateescape").hex() or "00" for lock in props.get("RESOURCE_LOCK", [])})
    fields = [name, "%d" % min(entry["timeout"], 999999999)] + locks
    with open("%s/%03d.meta" % (out, number), "wb") as file:
        file.write(b"".join(field.encode("utf-8", "surrogateescape") + b"\0" for field in fields))
EOF
    printf 'the binaries could not be read from the CTest entries (list %s)\n  %s\n' "$work/tests.json" \
      "$(quoted "${again[@]}" --no-repeat)" >>"$failures"
  runners=("$work"/bin/*.py)
  if [ -n "$binary" ] && ! [ -e "${runners[0]}" ]; then
    printf 'no binary %s holds a selected entry\n  %s\n' "$binary" \
      "$(quoted "${again[@]}" --no-repeat --binary "$binary")" >>"$failures"
  fi
  for seed in "${seeds[@]}"; do
    echo "== each binary once, shuffled with seed $seed, $jobs at a time (logs: $logs/<binary>.$seed.log)"
    runs=()
    started=()
    for runner in "$work"/bin/*.py; do
      [ -e "$runner" ] || continue
      fields=()
      mapfile -d '' -t fields <"${runner%.py}.meta"
      name="${fields[0]-}" limit="${fields[1]-}" locks=("${fields[@]:2}")
      if ! [[ $limit =~ ^[0-9]{1,9}$ ]]; then
        printf 'shuffled %s, seed %s: no time limit could be read for it\n  %s\n' "$name" "$seed" \
          "$(quoted "${again[@]}" --no-repeat --binary "$name" -s "$seed")" >>"$failures"
        continue
      fi
      # CTest's time for each entry of the binary, once per repeat, at most -t.
      limit=$((10#$limit * gtest_repeat))
      [ "$limit" -ge 1 ] && [ "$limit" -lt "$binary_limit" ] || limit="$binary_limit"
      # The load's loops are jobs too, and never end.
      while [ "$(($(jobs -rp | wc -l) - ${#load_pids[@]}))" -ge "$jobs" ]; do wait -n; done
      told="$work/told.$(basename "$runner" .py).$seed"
      (
        log="$logs/$name.$seed.log"
        cmd=(timeout -k 10 "$limit" "$python" "$runner" --gtest_shuffle "--gtest_random_seed=$seed" "--gtest_repeat=$gtest_repeat")
        # Binaries that share a resource (one at a time under CTest) take turns here too.
        held=()
        for lock in "${locks[@]}"; do
          exec {fd}>"$work/locks/$lock" && flock "$fd" || exit 1
          held+=("$fd")
        done
        nice -n "$nice_level" "$python" "$work/reaper.py" "$$" "$work/left.$(basename "$runner" .py).$seed" "$grace" \
          "after $name, shuffled with seed $seed:" "${cmd[@]}" >"$log" 2>&1
        status=$?
        for fd in "${held[@]}"; do exec {fd}>&-; done
        failed="$(sed -n 's/^\[  FAILED  \] \([^ ,]*\.[^ ,]*\).*/\1/p' "$log" | sort -u | tr '\n' ' ')"
        if [ "$status" -ne 0 ] || [ -n "$failed" ]; then
          last="$(sed -n 's/^\[ RUN      \] //p' "$log" | tail -n 1)"
          why="exit $status"
          [ "$status" -eq 124 ] && why="ran out of ${limit}s"
          [ -n "$failed" ] && why="$why; failed: ${failed% }" || why="$why; last started: $last"
          printf 'shuffled %s, seed %s (%s; log %s)\n  %s\n' "$name" "$seed" "$why" "$log" \
            "$(quoted "${again[@]}" --no-repeat --binary "$name" -s "$seed" -r "$gtest_repeat" -t "$binary_limit")" \
            >>"$failures" || exit 1
        fi
        echo "   $name: exit $status"
        : >"$told"
      ) &
      runs+=($!)
      started+=("$told" "$name")
    done
    [ "${#runs[@]}" -eq 0 ] || wait "${runs[@]}"
    # A run that ended before it could tell how its binary did is a failure too.
    for ((i = 0; i < ${#started[@]}; i += 2)); do
      [ -e "${started[i]}" ] ||
        printf 'shuffled %s, seed %s: the check could not run it or tell how it ended\n  %s\n' "${started[i + 1]}" \
          "$seed" "$(quoted "${again[@]}" --no-repeat --binary "${started[i + 1]}" -s "$seed")" >>"$failures"
    done
  done
fi
stop_all

# Part 3: what was left. The reapers have waited for, told and ended what
# their runs started; anything else with the mark escaped them.
indent() { sed 's/^/  /'; }
status=0
echo "== results"
if [ -s "$failures" ]; then
  echo "Failed (with the command that repeats it):"
  indent <"$failures"
  status=1
fi
left="$(cat "$work"/left.* 2>/dev/null)"
marked="$(left_processes)"
if [ -n "$marked" ]; then
  left="${left:+$left$'\n'}carrying this run's mark:"$'\n'"$(indent <<<"$marked")"
  while read -r pid _; do kill -KILL "$pid" 2>/dev/null; done <<<"$marked"
fi
if [ -n "$left" ]; then
  echo "Left running (now ended by this check):"
  indent <<<"$left"
  status=1
fi
leftover="$(cd "$work" && find t r -mindepth 1 -maxdepth 2 | sort)"
if [ -n "$leftover" ]; then
  echo "Left in the temporary folder (t) and XDG_RUNTIME_DIR (r):"
  indent <<<"$leftover"
  status=1
fi
[ "$status" -eq 0 ] && echo "All passed; nothing was left."
exit "$status"
