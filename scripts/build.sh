#!/usr/bin/env bash
# Configures and builds everything into build/ (or $1), with extra CMake options after it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$top/build}"
shift || true
# Ninja builds every target's sources at once where Make waits for each
# library to be linked first; a tree made with another generator keeps it.
if command -v ninja >/dev/null 2>&1 && [ -z "${CMAKE_GENERATOR:-}" ]; then
  export CMAKE_GENERATOR=Ninja
fi
# SONVIA_CCACHE=0: no compiler cache, as on a new machine (the build then
# precompiles the headers most sources read instead).
cache=()
[ "${SONVIA_CCACHE:-1}" != 0 ] || cache=(-DSONVIA_CCACHE=OFF)
cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cache[@]}" "$@"
# Every processor it may run on: nproc alone would follow OMP_NUM_THREADS.
cmake --build "$dir" -j"$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)"
