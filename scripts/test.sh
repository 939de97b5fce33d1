#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer, and with ThreadSanitizer,
# and runs the engine and module tests in each, and under ThreadSanitizer
# those of the player's libraries that hold no window too (label "player");
# then gives each libFuzzer target a short run.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
# Everything below runs in a /dev/shm of its own (a new tmpfs in a mount
# namespace) where the machine allows it (as root): what is there afterwards
# is what the suite left. Elsewhere the machine's /dev/shm is shared with
# every program of the user, and what is new in it is only told.
if [ "${SONVIA_TEST_OWN_SHM:-0}" != 1 ] && [ "$(id -u)" = 0 ] &&
  unshare --mount --propagation private sh -c 'mount -t tmpfs sonvia-test-shm /dev/shm' 2>/dev/null; then
  SONVIA_TEST_OWN_SHM=1 exec unshare --mount --propagation private \
    sh -c 'mount -t tmpfs sonvia-test-shm /dev/shm && exec bash "$@"' test.sh "$0" "$@"
fi
own_shm="${SONVIA_TEST_OWN_SHM:-0}"
unset SONVIA_TEST_OWN_SHM
[ "${SONVIA_SKIP_INSTALL:-0}" = 1 ] || bash "$top/scripts/install-deps.sh"
# Every processor it may run on: nproc alone would follow OMP_NUM_THREADS.
cpus="$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)"

# Ninja builds every target's sources at once where Make waits for each
# library to be linked first; a tree made with another generator keeps it.
if command -v ninja >/dev/null 2>&1 && [ -z "${CMAKE_GENERATOR:-}" ]; then
  export CMAKE_GENERATOR=Ninja
fi

# The sanitizer and fuzzer trees (scripts/build-trees.sh) are built from the
# start, one after another, at idle priority: they take only the processor
# time that the main build and the tests leave (a single-threaded configure
# step, a test waiting for a window, a server or the clock), never time from
# them. Each tree's tests wait for that tree. The builds go when the script
# ends, however it ends. Their own session is a scheduling group of its own
# where the kernel groups sessions: that group is set to the lowest weight,
# or it would share the processors equally with the main build's.
for tree in asan tsan fuzz; do
  rm -f "$top/build-$tree/build-step.status"
done
setsid bash -c 'chrt --idle -p 0 $$ >/dev/null 2>&1 || renice -n 19 -p $$ >/dev/null
  { echo 19 >/proc/self/autogroup; } 2>/dev/null || true
  ionice -c 3 -p $$ >/dev/null 2>&1
  exec bash "$1/scripts/build-trees.sh"' build-trees "$top" </dev/null &
trees=$!
trap 'kill -- -"$trees" 2>/dev/null || true' EXIT

# await_tree NAME: waits until build-NAME/ is built and prints its build's
# output; fails if the build failed.
await_tree() {
  local dir="$top/build-$1"
  while [ ! -e "$dir/build-step.status" ] && kill -0 "$trees" 2>/dev/null; do
    sleep 2
  done
  cat "$dir/build-step.log" 2>/dev/null || true
  if [ "$(cat "$dir/build-step.status" 2>/dev/null)" != 0 ]; then
    echo "test.sh: the build of build-$1/ failed" >&2
    exit 1
  fi
}

bash "$top/scripts/build.sh" "$top/build"
# The tests start the machine's sound system only in a /dev/shm of their own
# (its JACK store there is shared by every program of the user): nothing of
# theirs is left in /dev/shm, at any depth.
shm_entries() { find /dev/shm -mindepth 1 -printf '%i %y %p\n' 2>/dev/null | sort; }
shm_seen="$(shm_entries)"
# shm_check WHAT: fails if WHAT left anything in the suite's own /dev/shm;
# in the machine's, tells what is new in it.
shm_check() {
  local now new
  now="$(shm_entries)"
  new="$(comm -13 <(echo "$shm_seen") <(echo "$now") | cut -d' ' -f3-)"
  shm_seen="$now"
  [ -n "$new" ] || return 0
  if [ "$own_shm" = 1 ]; then
    printf 'test.sh: %s left in /dev/shm:\n%s\n' "$1" "$new" >&2
    exit 1
  fi
  printf 'test.sh: new in the machine'"'"'s /dev/shm since the last check (%s ran; another program may have made it):\n%s\n' \
    "$1" "$new" >&2
}
(cd "$top/build" && ctest --output-on-failure -j"$cpus")
shm_check "the tests"
# A short benchmark run: checks that every benchmark group still runs.
"$top/build/bin/sonvia_bench" --short
shm_check "the benchmark"

await_tree asan
# The leak checker's own record of dynamically loaded libraries' thread-local
# storage guesses block bounds from their alignment and, for some layouts,
# reads garbage and crashes at exit; the engine keeps nothing in thread-local
# storage past a thread's end, so that record is not kept.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
(cd "$top/build-asan" && ctest -L engine --output-on-failure -j"$cpus")
# A soak of the flat API (connect, configure, load, play, change, seek, stop,
# disconnect) under the sanitizers: 200 cycles with each of three seeds.
for seed in 1 2 3; do
  "$top/build-asan/bin/sonvia_bench" --soak 200 --seed "$seed"
done
shm_check "the sanitizer runs"
unset ASAN_OPTIONS UBSAN_OPTIONS

await_tree tsan
# history_size=7: the longest history, so the earlier access of a race is
# shown with its stack.
(cd "$top/build-tsan" && \
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=7" \
  ctest -L '^(engine|player)$' --output-on-failure -j"$cpus")
shm_check "the ThreadSanitizer runs"

# Short libFuzzer runs of the decoders' input parsers (clang only).
if command -v clang++ >/dev/null 2>&1; then
  # Every fuzzer and seed writer is built at once (target fuzz_checks), so
  # the build keeps all cores busy.
  await_tree fuzz
  # Each fuzzer carries the sanitizer settings its leak checks need
  # (common/fuzz/FuzzerSanitizerOptions.cpp); the probe shows that they hold.
  "$top/build-fuzz/bin/fuzzer_leak_check_probe"
  # A fuzzer runs on one core: as many run at once as there are cores (five
  # at most, each may take 4 GB), each with its own corpus, log and temporary
  # folder.
  xargs -P "$(( $cpus < 5 ? $cpus : 5 ))" -L 1 bash "$top/scripts/fuzz-one.sh" "$top/build-fuzz/bin" \
    <"$top/build-fuzz/fuzzers.txt"
  shm_check "the fuzzers"
fi
