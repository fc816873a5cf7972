#!/usr/bin/env bash
# Configures and builds into build/ (the program is build/skarrow) with the
# "default" preset of CMakePresets.json. Warnings are errors only when asked
# (-DSKARROW_WERROR=ON, as scripts/test.sh does): a user's compiler may warn
# where ours does not. Otherwise the folder keeps the choice it was last
# configured with, so that run.sh after test.sh builds nothing anew.
set -euo pipefail
cd "$(dirname "$0")/.."
werror="$(sed -n 's/^SKARROW_WERROR:BOOL=//p' build/CMakeCache.txt 2>/dev/null || true)"
cmake --preset default -DSKARROW_WERROR="${werror:-OFF}" "$@" >/dev/null
cmake --build build -j "$(nproc)"
