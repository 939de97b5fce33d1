#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer, and with ThreadSanitizer,
# and runs the engine and module tests in each.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
[ "${SONVIA_SKIP_INSTALL:-0}" = 1 ] || bash "$top/scripts/install-deps.sh"

# Ninja builds every target's sources at once where Make waits for each
# library to be linked first; a tree made with another generator keeps it.
if command -v ninja >/dev/null 2>&1 && [ -z "${CMAKE_GENERATOR:-}" ]; then
  export CMAKE_GENERATOR=Ninja
fi

bash "$top/scripts/build.sh" "$top/build"
(cd "$top/build" && ctest --output-on-failure -j"$(nproc)")
# A short benchmark run: checks that every benchmark group still runs.
"$top/build/bin/sonvia_bench" --short

# The sanitizer trees build only what their runs need, not the whole
# program: the player and the installer are left out, so the benchmark has
# only its engine groups there. The address sanitizer's tree builds the
# target engine_checks (the engine and module tests with what they run, and
# the benchmark for the soak), the thread sanitizer's engine_tests (the same
# without the benchmark).
sanitized_build() {
  local dir="$1" target="$2"
  shift 2
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DSONVIA_EXCLUDE=player;installer" "$@"
  cmake --build "$dir" -j"$(nproc)" --target "$target"
}

sanitized_build "$top/build-asan" engine_checks -DSONVIA_SANITIZE=address,undefined
# The leak checker's own record of dynamically loaded libraries' thread-local
# storage guesses block bounds from their alignment and, for some layouts,
# reads garbage and crashes at exit; the engine keeps nothing in thread-local
# storage past a thread's end, so that record is not kept.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
(cd "$top/build-asan" && ctest -L engine --output-on-failure -j"$(nproc)")
# A soak of the flat API (connect, configure, load, play, change, seek, stop,
# disconnect) under the sanitizers: 200 cycles with each of three seeds.
for seed in 1 2 3; do
  "$top/build-asan/bin/sonvia_bench" --soak 200 --seed "$seed"
done
unset ASAN_OPTIONS UBSAN_OPTIONS

# history_size=7: the longest history, so the earlier access of a race is
# shown with its stack.
sanitized_build "$top/build-tsan" engine_tests -DSONVIA_SANITIZE=thread
(cd "$top/build-tsan" && \
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=7" \
  ctest -L engine --output-on-failure -j"$(nproc)")

# Short libFuzzer runs of the decoders' input parsers (clang only).
if command -v clang++ >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVIA_FUZZ=ON >/dev/null
  # Each fuzzer carries the sanitizer settings its leak checks need
  # (common/fuzz/FuzzerSanitizerOptions.cpp); the probe shows that they hold.
  # Every fuzzer and seed writer is built at once, so the build keeps all
  # cores busy.
  cmake --build "$top/build-fuzz" -j"$(nproc)" --target fuzz_checks
  "$top/build-fuzz/bin/fuzzer_leak_check_probe"
  # A fuzzer runs on one core: as many run at once as there are cores (five
  # at most, each may take 4 GB), each with its own corpus, log and temporary
  # folder.
  xargs -P "$(( $(nproc) < 5 ? $(nproc) : 5 ))" -L 1 bash "$top/scripts/fuzz-one.sh" "$top/build-fuzz/bin" \
    <"$top/build-fuzz/fuzzers.txt"
fi
