#!/usr/bin/env bash
# check-sound-standin.sh: does every test find the stand-in sound system
# (build/bin/standin-sound/libportaudio.so.2) before the machine's? A test
# that started the real one would start JACK, whose store in /dev/shm every
# program of the user shares, and a test killed inside it would leave that
# store locked for good. Tests about the real sound system carry the label
# "real-sound". Run by CTest as "tests_use_the_stand_in_sound_system".
#
#   bash scripts/check-sound-standin.sh BUILD_DIR STANDIN_DIR
set -euo pipefail
build_dir="${1:?build folder}"
standin_dir="${2:?the stand-in's folder}"
cd "$build_dir"
ctest --show-only=json-v1 | python3 -c '
import json, sys
standin = sys.argv[1]
wanted = "LD_LIBRARY_PATH=path_list_prepend:" + standin
tests = json.load(sys.stdin)["tests"]
missing = []
for test in tests:
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    if "real-sound" in (properties.get("LABELS") or []):
        continue
    if wanted not in (properties.get("ENVIRONMENT_MODIFICATION") or []):
        missing.append(test["name"])
if missing:
    print("Tests that would start the machine\x27s sound system (give them ENVIRONMENT_MODIFICATION "
          "${SONVIA_TEST_ENVIRONMENT}, or the label real-sound):")
    for name in missing:
        print("  " + name)
    sys.exit(1)
print("every one of %d tests finds the stand-in sound system first" % len(tests))
' "$standin_dir"
