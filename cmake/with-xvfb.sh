#!/usr/bin/env bash
# with-xvfb.sh SCREEN COMMAND [ARGUMENTS...]
# Runs the command under a private X server (Xvfb, one screen such as
# 1024x768x24) that picks a free display number itself (-displayfd): test
# runs started side by side never race for the same display, as runs that
# guess a free number do. The server goes when the command ends.
set -u
screen="$1"
shift
work="$(mktemp -d)"
server=""
child=""
stop() {
  [ -n "$child" ] && kill "$child" 2>/dev/null
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap 'stop; exit 143' TERM
trap 'stop; exit 130' INT
# The number arrives once the server accepts connections, which on a busy
# machine starting many servers takes tens of seconds; the end of the pipe
# without it means the server ended (it lost its display number to another
# one starting at the same moment, or could not start): then another one.
number=""
for attempt in 1 2 3 4; do
  rm -f "$work/display"
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>"$work/xvfb.log" &
  server=$!
  read -r -t 120 number <"$work/display"
  reported=$?
  [ -n "$number" ] && break
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  server=""
  if [ "$reported" -gt 128 ]; then
    echo "with-xvfb.sh: Xvfb did not report a display within 120 seconds:" >&2
    tail -n 5 "$work/xvfb.log" >&2
    stop
    exit 1
  fi
  echo "with-xvfb.sh: Xvfb ended before it reported a display (attempt $attempt):" >&2
  tail -n 5 "$work/xvfb.log" >&2
done
if [ -z "$number" ]; then
  echo "with-xvfb.sh: Xvfb did not start" >&2
  stop
  exit 1
fi
DISPLAY=":$number" "$@" &
child=$!
wait "$child"
status=$?
child=""
stop
exit "$status"
