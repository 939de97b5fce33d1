#!/usr/bin/env bash
# build-trees.sh: configures and builds, one after another, the trees that
# scripts/test.sh runs besides build/: build-asan/ (AddressSanitizer and
# UndefinedBehaviorSanitizer, target engine_checks: the engine and module
# tests with what they run, and the benchmark for the soak), build-tsan/
# (ThreadSanitizer, targets engine_tests and player_tests: the engine and
# module tests, and the tests of the player's libraries that hold no window)
# and, where clang is installed, build-fuzz/ (the libFuzzer targets,
# fuzz_checks). Each tree's output goes to <tree>/build-step.log, and its
# exit status, once it is built, to <tree>/build-step.status.
#
# The sanitizer trees build only what their runs need, not the whole
# program: the player and the installer are left out of build-asan/, so the
# benchmark has only its engine groups there; in build-tsan/ the windows,
# the program and the installer are configured but never built. The
# player's threads run under ThreadSanitizer alone: its libraries and tests
# built and run a second time under AddressSanitizer would add half an hour
# to the suite on two cores.
set -uo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
# Every processor it may run on: nproc alone would follow OMP_NUM_THREADS.
jobs="$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)"
if command -v ninja >/dev/null 2>&1 && [ -z "${CMAKE_GENERATOR:-}" ]; then
  export CMAKE_GENERATOR=Ninja
fi
cache=()
[ "${SONVIA_CCACHE:-1}" != 0 ] || cache=(-DSONVIA_CCACHE=OFF)

# build_tree DIR "TARGET..." [CMAKE OPTIONS...]
build_tree() {
  local dir="$1"
  local -a targets
  read -r -a targets <<<"$2"
  shift 2
  mkdir -p "$dir"
  rm -f "$dir/build-step.status"
  local status=0
  {
    cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cache[@]}" "$@" &&
      cmake --build "$dir" -j"$jobs" --target "${targets[@]}"
  } >"$dir/build-step.log" 2>&1 || status=$?
  echo "$status" >"$dir/build-step.status"
}

build_tree "$top/build-asan" engine_checks "-DSONVIA_EXCLUDE=player;installer" -DSONVIA_SANITIZE=address,undefined
build_tree "$top/build-tsan" "engine_tests player_tests" -DSONVIA_EXCLUDE=installer -DSONVIA_SANITIZE=thread
if command -v clang++ >/dev/null 2>&1; then
  CC=clang CXX=clang++ build_tree "$top/build-fuzz" fuzz_checks -DSONVIA_FUZZ=ON
fi
