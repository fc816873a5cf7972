#!/usr/bin/env bash
# Configures and builds into build/ (the program is build/skarrow) with the
# "default" preset of CMakePresets.json. Warnings are errors only when asked
# (-DSKARROW_WERROR=ON, as scripts/test.sh does): a user's compiler may warn
# where ours does not.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default -DSKARROW_WERROR=OFF "$@" >/dev/null
cmake --build build -j "$(nproc)"
