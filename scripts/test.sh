#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every
# test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh -DSKARROW_WERROR=ON
# No third-party header outside its folder, no cycle between the targets.
cmake --graphviz=build/targets/graph.dot build >/dev/null
python3 scripts/check-layers.py . build/targets/graph.dot
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300
