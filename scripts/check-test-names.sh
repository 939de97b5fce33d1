#!/usr/bin/env bash
# check-test-names.sh: is every CTest name the same in every build? A
# value-parameterised test whose value GoogleTest cannot print is named by the
# value's bytes ("16-byte object <68-9E ...>"), addresses and padding
# included, and such a name changes from build to build: "ctest -R" and a
# repeat of a failed test no longer find it. Give the value's type a PrintTo.
# Run by CTest as "test_names_are_the_same_in_every_build".
#
#   bash scripts/check-test-names.sh BUILD_DIR
set -euo pipefail
build_dir="${1:?build folder}"
read -r -d '' check <<'PY' || true
import json, re, sys
tests = json.load(sys.stdin)["tests"]
raw = re.compile(r"\d+-byte object <")
named_by_bytes = [test["name"] for test in tests if raw.search(test["name"])]
if named_by_bytes:
    print("Tests named by the bytes of a value GoogleTest cannot print (give its type a PrintTo):")
    for name in named_by_bytes:
        print("  " + name)
    sys.exit(1)
print("every one of %d test names is the same in every build" % len(tests))
PY
# Listed from a copy of the build's CTest files: a ctest run in the build
# folder would overwrite the record of the suite that runs this check.
python3 "$(dirname "$0")/ctest_entries.py" list "$build_dir" | python3 -c "$check"
