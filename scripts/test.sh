#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer, and with ThreadSanitizer,
# and runs the engine and module tests in each.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
[ "${SONVIA_SKIP_INSTALL:-0}" = 1 ] || bash "$top/scripts/install-deps.sh"

bash "$top/scripts/build.sh" "$top/build"
(cd "$top/build" && ctest --output-on-failure -j"$(nproc)")
# A short benchmark run: checks that every benchmark group still runs.
"$top/build/bin/sonvia_bench" --short

# The sanitizer trees build only what their runs need (the target
# engine_checks: the engine and module tests with what they run, and the
# benchmark), not the whole program: the player and the installer are left
# out, so the benchmark has only its engine groups there.
sanitized_build() {
  local dir="$1"
  shift
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DSONVIA_EXCLUDE=player;installer" "$@"
  cmake --build "$dir" -j"$(nproc)" --target engine_checks
}

sanitized_build "$top/build-asan" -DSONVIA_SANITIZE=address,undefined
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
sanitized_build "$top/build-tsan" -DSONVIA_SANITIZE=thread
(cd "$top/build-tsan" && \
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=7" \
  ctest -L engine --output-on-failure -j"$(nproc)")

# Short libFuzzer runs of the decoders' input parsers (clang only).
if command -v clang++ >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVIA_FUZZ=ON >/dev/null
  targets=$(cmake --build "$top/build-fuzz" --target help)
  # Each fuzzer carries the sanitizer settings its leak checks need
  # (common/fuzz/FuzzerSanitizerOptions.cpp); this probe shows that they hold.
  cmake --build "$top/build-fuzz" -j"$(nproc)" --target fuzzer_leak_check_probe
  "$top/build-fuzz/bin/fuzzer_leak_check_probe"
  fuzzers=$(sed -n 's/^\.\.\. \([A-Za-z0-9_]*_fuzzer\)$/\1/p' <<<"$targets")
  for fuzzer in $fuzzers; do
    cmake --build "$top/build-fuzz" -j"$(nproc)" --target "$fuzzer"
    corpus="$(mktemp -d)"
    # Its temporary files go into a folder of their own, which must be empty
    # once it has ended.
    scratch="$(mktemp -d)"
    # A fuzzer with a seed writer starts from inputs made as its tests make them.
    if grep -qx "\.\.\. ${fuzzer}_seeds" <<<"$targets"; then
      cmake --build "$top/build-fuzz" -j"$(nproc)" --target "${fuzzer}_seeds"
      TMPDIR="$scratch" "$top/build-fuzz/bin/${fuzzer}_seeds" "$corpus"
    fi
    TMPDIR="$scratch" "$top/build-fuzz/bin/$fuzzer" -max_total_time=20 -rss_limit_mb=4096 -print_final_stats=1 "$corpus"
    rm -rf "$corpus"
    if ! rmdir "$scratch"; then
      echo "$fuzzer left temporary files behind:" >&2
      ls -la "$scratch" >&2
      exit 1
    fi
  done
fi
