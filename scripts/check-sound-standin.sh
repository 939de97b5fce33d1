#!/usr/bin/env bash
# check-sound-standin.sh: does every test find the stand-in sound system
# (bin/standin-sound/libportaudio.so.2 of the build) before the machine's? A
# test that started the real one would start JACK, whose store in /dev/shm
# every program of the user shares, and a test killed inside it would leave
# that store locked for good. Tests about the machine's sound system carry
# the label "real-sound". Run by CTest as "tests_use_the_stand_in_sound_system".
#
#   bash scripts/check-sound-standin.sh BUILD_DIR STANDIN_DIR
set -euo pipefail
build_dir="${1:?build folder}"
standin_dir="${2:?folder of the stand-in sound system}"
read -r -d '' check <<'PY' || true
import json, sys
wanted = "LD_LIBRARY_PATH=path_list_prepend:" + sys.argv[1]
tests = json.load(sys.stdin)["tests"]
missing = []
for test in tests:
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    if "real-sound" in (properties.get("LABELS") or []):
        continue
    if wanted not in (properties.get("ENVIRONMENT_MODIFICATION") or []):
        missing.append(test["name"])
if missing:
    print("Tests that would start the machine's sound system (give them ENVIRONMENT_MODIFICATION "
          "${SONVIA_TEST_ENVIRONMENT}, or the label real-sound if they are about it):")
    for name in missing:
        print("  " + name)
    sys.exit(1)
print("every one of %d tests finds the stand-in sound system first" % len(tests))
PY
cd "$build_dir"
ctest --show-only=json-v1 | python3 -c "$check" "$standin_dir"
