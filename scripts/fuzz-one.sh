#!/usr/bin/env bash
# fuzz-one.sh BIN FUZZER [SEED_WRITER]: runs one fuzzer of the folder BIN for
# 20 seconds, from the inputs its seed writer makes where it has one, and
# prints its output once it has ended. Its temporary files go into a folder of
# their own, which must be empty once it has ended.
set -uo pipefail
bin="$1"
fuzzer="$2"
seeds="${3:-}"
corpus="$(mktemp -d)"
scratch="$(mktemp -d)"
log="$(mktemp)"
trap 'rm -rf "$corpus" "$log"' EXIT
status=0
if [ -n "$seeds" ]; then
  TMPDIR="$scratch" "$bin/$seeds" "$corpus" >>"$log" 2>&1 || status=$?
fi
if [ "$status" -eq 0 ]; then
  TMPDIR="$scratch" "$bin/$fuzzer" -max_total_time=20 -rss_limit_mb=4096 \
    -print_final_stats=1 "$corpus" >>"$log" 2>&1 || status=$?
fi
if ! rmdir "$scratch" 2>/dev/null; then
  echo "$fuzzer left temporary files behind:" >>"$log"
  ls -la "$scratch" >>"$log"
  rm -rf "$scratch"
  [ "$status" -ne 0 ] || status=1
fi
echo "=== $fuzzer (exit $status)"
cat "$log"
# xargs stops at once when a command exits with 255; any failure is 1 here.
[ "$status" -eq 0 ] || exit 1
