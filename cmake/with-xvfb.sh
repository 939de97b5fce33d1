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
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
server=$!
stop() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap 'stop; exit 143' TERM
trap 'stop; exit 130' INT
# The number arrives once the server accepts connections; end of file when it died.
number=""
read -r -t 60 number <"$work/display"
if [ -z "$number" ]; then
  echo "with-xvfb.sh: Xvfb did not start" >&2
  stop
  exit 1
fi
DISPLAY=":$number" "$@" &
child=$!
trap 'kill "$child" 2>/dev/null; stop; exit 143' TERM
trap 'kill "$child" 2>/dev/null; stop; exit 130' INT
wait "$child"
status=$?
stop
exit "$status"
