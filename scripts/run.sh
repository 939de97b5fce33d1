#!/usr/bin/env bash
# Installs what is needed, builds, and runs the program.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
[ "${SONVIA_SKIP_INSTALL:-0}" = 1 ] || bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" "$top/build"
exec "$top/build/bin/engine_check" "$@"
