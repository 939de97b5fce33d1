#!/usr/bin/env bash
# Installs what is needed, builds, and runs the player Sonvia (arguments go to
# it, e.g. a song to play). Without a display it runs on a private X server
# (Xvfb) in a private home, playing a generated demo song on the Null output
# device unless arguments are given: it waits for the main window, saves a
# screenshot while the song plays, and closes the program the normal way
# after a few seconds.
#
#   bash scripts/run.sh --play [ARGS]   the command-line player sonvia_play
#                                       instead (no ARGS: a five-second tone
#                                       on the Null output device)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
[ "${SONVIA_SKIP_INSTALL:-0}" = 1 ] || bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" "$top/build"

if [ "${1:-}" = "--play" ]; then
  shift
  player="$top/build/bin/sonvia_play"
  if [ "$#" -gt 0 ]; then
    exec "$player" "$@"
  fi
  demo="$(mktemp -d)"
  trap 'rm -rf "$demo"' EXIT
  sox -n -r 44100 -c 2 -b 16 "$demo/tone.wav" synth 5 sine 440 vol 0.3
  echo "Playing a five-second 440 Hz tone on the Null output device:"
  "$player" --device Null "$demo/tone.wav"
  exit 0
fi

program="$top/build/bin/Sonvia"
if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

# No display: a private X server of our own (build/bin/sonvia_with_xvfb, as
# some tests start theirs; the server and the temporary folder go with it
# however it ends), and on it a private home in which the program plays a
# generated demo song on the "Null" output device (unless the arguments name
# something else to open).
private_run() {
  set -euo pipefail
  work="$(mktemp -d)"
  pid=""
  cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
    rm -rf "$work"
  }
  trap cleanup EXIT
  export GDK_BACKEND=x11 NO_AT_BRIDGE=1
  echo "No display: running Sonvia on the private X server $DISPLAY."

  # A runtime folder of its own too: a player the user runs elsewhere is not this one.
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
    XDG_STATE_HOME="$work/home/state" XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/home/runtime"
  mkdir -p "$XDG_CONFIG_HOME/SONVIA" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  printf '%s' '<options><add key="MajorVersion" value="0"/><add key="MinorVersion" value="3"/><audio><add key="OutputDevice" value="Null"/></audio></options>' \
    >"$XDG_CONFIG_HOME/SONVIA/options.xml"
  if [ "$#" -eq 0 ]; then
    sox -n -r 44100 -c 2 -b 16 "$work/demo.wav" synth 30 sine 220 sine 330 vol 0.3
    set -- "$work/demo.wav"
    echo "Playing a generated 30-second demo song on the Null output device."
  fi

  "$program" "$@" &
  pid=$!
  geometry=""
  for _ in $(seq 600); do
    # The main window: titled SONVIA and at least 720 pixels wide (the splash
    # screen has the same title). Its size, and its place on the screen (the
    # second position; the first is within its parent).
    geometry="$(xwininfo -root -tree 2>/dev/null | awk '/"SONVIA": / { split($0, part, "\\)  "); split(part[2], g, " "); split(g[1], s, "[x+]"); if (s[1] >= 720) { print s[1] "x" s[2] g[2]; exit } }')"
    [ -n "$geometry" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$geometry" ]; then
    echo "The main window did not appear." >&2
    exit 1
  fi
  echo "The main window is up ($geometry); closing it in a few seconds."
  sleep 8
  mkdir -p "$top/build/screenshots"
  shot="$top/build/screenshots/sonvia-$(date +%Y%m%d-%H%M%S).png"
  import -window root -crop "$geometry" +repage "$shot"
  echo "Screenshot: $shot"
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  pid=""
  echo "Sonvia ended with status $status."
  exit "$status"
}
export -f private_run
export top program
exec "$top/build/bin/sonvia_with_xvfb" 1600x1200x24 bash -c 'private_run "$@"' private_run "$@"
