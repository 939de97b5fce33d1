#!/usr/bin/env bash
# Installs what is needed, builds, and runs the player. Without arguments it
# is a headless demo: a generated five-second tone played through the engine
# to the Null output device, showing the play time. With arguments they go to
# sonvia_play (for instance an audio file, or --list-devices).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
[ "${SONVIA_SKIP_INSTALL:-0}" = 1 ] || bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" "$top/build"
player="$top/build/bin/sonvia_play"
if [ "$#" -gt 0 ]; then
  exec "$player" "$@"
fi
demo="$(mktemp -d)"
trap 'rm -rf "$demo"' EXIT
sox -n -r 44100 -c 2 -b 16 "$demo/tone.wav" synth 5 sine 440 vol 0.3
echo "Playing a five-second 440 Hz tone on the Null output device:"
"$player" --device Null "$demo/tone.wav"
