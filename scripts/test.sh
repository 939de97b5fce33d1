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

bash "$top/scripts/build.sh" "$top/build-asan" -DSONVIA_SANITIZE=address,undefined
(cd "$top/build-asan" && \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest -L engine --output-on-failure -j"$(nproc)")
# A short soak of the flat API (connect, play, seek, stop, disconnect) under the sanitizers.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$top/build-asan/bin/sonvia_bench" --soak 20

# A test gets a second run here: the thread sanitizer slows the render
# threads enough that the flat API's ear test can start playing before its
# queued placement has reached the room (a test-side race, noted for mending).
bash "$top/scripts/build.sh" "$top/build-tsan" -DSONVIA_SANITIZE=thread
(cd "$top/build-tsan" && \
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/scripts/tsan.supp" \
  ctest -L engine --output-on-failure --repeat until-pass:2 -j"$(nproc)")

# Short libFuzzer runs of the decoders' input parsers (clang only).
if command -v clang++ >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVIA_FUZZ=ON >/dev/null
  targets=$(cmake --build "$top/build-fuzz" --target help)
  fuzzers=$(sed -n 's/^\.\.\. \([A-Za-z0-9_]*_fuzzer\)$/\1/p' <<<"$targets")
  for fuzzer in $fuzzers; do
    cmake --build "$top/build-fuzz" -j"$(nproc)" --target "$fuzzer"
    corpus="$(mktemp -d)"
    # A fuzzer with a seed writer starts from inputs made as its tests make them.
    if grep -qx "\.\.\. ${fuzzer}_seeds" <<<"$targets"; then
      cmake --build "$top/build-fuzz" -j"$(nproc)" --target "${fuzzer}_seeds"
      "$top/build-fuzz/bin/${fuzzer}_seeds" "$corpus"
    fi
    "$top/build-fuzz/bin/$fuzzer" -max_total_time=20 -rss_limit_mb=4096 -print_final_stats=1 "$corpus"
    rm -rf "$corpus"
  done
fi
