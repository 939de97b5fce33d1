#!/usr/bin/env bash
# check-tests.sh: do the tests pass by chance? Not part of CI.
#
#   1. every test as CTest runs it (a fresh process each), repeated, while a
#      load it starts keeps every processor busy;
#   2. every test binary once as one process, its tests shuffled with a
#      printed seed (as CTest starts it: environment, working folder, X server);
#   3. what the runs left: processes still running (Xvfb, web processes, the
#      program, the test binaries) and entries in the temporary folders.
#
# Tests and load run under `nice -n 10` unless --no-nice is given. The runs
# get a temporary folder and XDG_RUNTIME_DIR of their own, so what is left
# there is theirs even while other runs share the machine. Exits non-zero if
# a test failed or anything was left.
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
#     -o DIR        logs (default: check-tests/ in the build)
#     --no-load     no load of our own
#     --no-nice     tests and load at normal priority
#     --no-repeat   skip part 1        --no-shuffle   skip part 2
set -uo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cpus="$(nproc)"
build="" logs="" repeat=3 regex="" exclude="" seeds=() gtest_repeat=1 jobs=$((2 * cpus)) binary_limit=1800
load=1 nice_level=10 part_repeat=1 part_shuffle=1
usage() { sed -n '/^#   bash/,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
while [ "$#" -gt 0 ]; do
  case "$1" in
    -b) build="$(cd "${2:?}" && pwd)" || exit 2; shift ;;
    -n) repeat="${2:?}"; shift ;;
    -R) regex="${2:?}"; shift ;;
    -E) exclude="${2:?}"; shift ;;
    -s) seeds+=("${2:?}"); shift ;;
    -r) gtest_repeat="${2:?}"; shift ;;
    -j) jobs="${2:?}"; shift ;;
    -t) binary_limit="${2:?}"; shift ;;
    -o) logs="${2:?}"; shift ;;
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

# Everything this run starts carries this mark in its environment, which is
# how what it left running is told from the rest of the machine's processes.
mark="SONVIA_CHECK_RUN=$$-$RANDOM"
export "${mark?}"
work="$(mktemp -d /tmp/svc.XXXXXX)"
[ -n "$logs" ] || logs="$build/check-tests"
rm -rf "$logs"
mkdir -p "$logs" "$work/t" "$work/locks"
mkdir -m 0700 "$work/r"
export TMPDIR="$work/t" XDG_RUNTIME_DIR="$work/r"
unset DISPLAY WAYLAND_DISPLAY
tmp_before="$work/tmp-before"
entries_of_tmp() { find /tmp -mindepth 1 -maxdepth 1 -printf '%f\n' | sort; }
entries_of_tmp >"$tmp_before"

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

if [ "$load" = 1 ]; then
  for _ in $(seq "$cpus"); do
    nice -n "$nice_level" bash -c 'while :; do :; done' &
    load_pids+=($!)
  done
fi

failures="$work/failures"
: >"$failures"
echo "check-tests: build $build, logs $logs, nice $nice_level, load $([ "$load" = 1 ] && echo "$cpus busy loops" || echo none)"

# Part 1: every entry as CTest runs it, repeated.
if [ "$part_repeat" = 1 ]; then
  args=(--test-dir "$build" --repeat "until-fail:$repeat" -j "$jobs" --output-on-failure)
  [ -n "$regex" ] && args+=(-R "$regex")
  [ -n "$exclude" ] && args+=(-E "$exclude")
  echo "== CTest entries, each up to $repeat times, $jobs at a time (log: $logs/ctest.log)"
  nice -n "$nice_level" ctest "${args[@]}" >"$logs/ctest.log" 2>&1 &
  wait $!
  tail -n 3 "$logs/ctest.log" | sed 's/^/   /'
  sed -n '/^The following tests FAILED:/,$p' "$logs/ctest.log" |
    sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (\(.*\))$/\1 \2/p' |
    while read -r name why; do
      printf 'ctest %s %s: ctest --test-dir %q -R %q --repeat until-fail:%s --output-on-failure\n' \
        "$name" "$why" "$build" "^${name//./\\.}\$" "$repeat"
    done >>"$failures"
fi

# Part 2: every binary as one process, shuffled. A runner per binary, made
# from CTest's own entries: its command without the one-test filter, in the
# entry's working folder and environment.
if [ "$part_shuffle" = 1 ]; then
  mkdir -p "$work/bin"
  ctest --test-dir "$build" --show-only=json-v1 >"$work/tests.json" || exit 1
  python3 - "$work/tests.json" "$work/bin" "$regex" "$exclude" <<'EOF'
import json, re, shlex, sys
tests, out, regex, exclude = json.load(open(sys.argv[1]))["tests"], sys.argv[2], sys.argv[3], sys.argv[4]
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
    entry["timeout"] += float(props.get("TIMEOUT", 1500))
number = 0
for command, entry in binaries.items():
    if not entry["match"]:
        continue
    props = entry["props"]
    number += 1
    name = command[-1].rsplit("/", 1)[-1]
    env = props.get("ENVIRONMENT", [])
    runner = "cd %s && exec env %s %s \"$@\"\n" % (
        shlex.quote(props.get("WORKING_DIRECTORY", ".")),
        " ".join(shlex.quote(e) for e in env), " ".join(shlex.quote(c) for c in command))
    open("%s/%03d.sh" % (out, number), "w").write(runner)
    locks = ",".join(props.get("RESOURCE_LOCK", []))
    open("%s/%03d.meta" % (out, number), "w").write("%s %d %s\n" % (name, entry["timeout"], locks or "-"))
EOF
  for seed in "${seeds[@]}"; do
    echo "== each binary once, shuffled with seed $seed, $jobs at a time (logs: $logs/<binary>.$seed.log)"
    runs=()
    for runner in "$work"/bin/*.sh; do
      read -r name limit locks <"${runner%.sh}.meta"
      # CTest's time for each entry of the binary, once per repeat, at most -t.
      limit=$((limit * gtest_repeat))
      [ "$limit" -lt "$binary_limit" ] || limit="$binary_limit"
      # The load's loops are jobs too, and never end.
      while [ "$(($(jobs -rp | wc -l) - ${#load_pids[@]}))" -ge "$jobs" ]; do wait -n; done
      (
        log="$logs/$name.$seed.log"
        cmd=(timeout -k 10 "$limit" bash "$runner" --gtest_shuffle "--gtest_random_seed=$seed" "--gtest_repeat=$gtest_repeat")
        # Binaries that share a resource (one at a time under CTest) take turns here too.
        if [ "$locks" != "-" ]; then
          exec 9>"$work/locks/$locks"
          flock 9
        fi
        nice -n "$nice_level" "${cmd[@]}" >"$log" 2>&1
        status=$?
        exec 9>&-
        failed="$(sed -n 's/^\[  FAILED  \] \([^ ,]*\.[^ ,]*\).*/\1/p' "$log" | sort -u | tr '\n' ' ')"
        if [ "$status" -ne 0 ] || [ -n "$failed" ]; then
          last="$(sed -n 's/^\[ RUN      \] //p' "$log" | tail -n 1)"
          why="exit $status"
          [ "$status" -eq 124 ] && why="ran out of ${limit}s"
          [ -n "$failed" ] && why="$why; failed: $failed" || why="$why; last started: $last"
          printf 'shuffle %s seed %s (%s; log %s): (%s --gtest_shuffle --gtest_random_seed=%s --gtest_repeat=%s)\n' \
            "$name" "$seed" "$why" "$log" "$(tr -d '\n' <"$runner" | sed 's/exec env  //; s/exec env /env /; s/ "\$@"$//')" \
            "$seed" "$gtest_repeat" >>"$failures"
        fi
        echo "   $name: exit $status"
      ) &
      runs+=($!)
    done
    wait "${runs[@]}"
  done
fi
stop_all

# Part 3: what was left. Processes given a few seconds to end by themselves
# (a web process ends shortly after its view closes).
left=""
for _ in $(seq 10); do
  left="$(left_processes)"
  [ -z "$left" ] && break
  sleep 1
done
indent() { sed 's/^/  /'; }
status=0
echo "== results"
if [ -s "$failures" ]; then
  echo "Failed (with the command that repeats it):"
  indent <"$failures"
  status=1
fi
if [ -n "$left" ]; then
  echo "Left running (now ended by this check):"
  indent <<<"$left"
  while read -r pid _; do kill -KILL "$pid" 2>/dev/null; done <<<"$left"
  status=1
fi
leftover="$(cd "$work" && find t r -mindepth 1 -maxdepth 2 | sort)"
if [ -n "$leftover" ]; then
  echo "Left in the temporary folder (t) and XDG_RUNTIME_DIR (r):"
  indent <<<"$leftover"
  status=1
fi
new_tmp="$(entries_of_tmp | grep -vxF -e "${work#/tmp/}" -f "$tmp_before" || true)"
if [ -n "$new_tmp" ]; then
  echo "New in /tmp (anything else running on this machine may have made some of these):"
  indent <<<"$new_tmp"
  status=1
fi
[ "$status" -eq 0 ] && echo "All passed; nothing was left."
exit "$status"
