#!/usr/bin/env bash
# Builds the program, its tests and its benchmarks in one compiler and build
# type with warnings as errors, without running anything: a check that the
# configurations users and packagers build still compile cleanly.
#   scripts/build-config.sh gcc|clang [BUILD_TYPE] [cmake options...]
# BUILD_TYPE is Release, Debug, RelWithDebInfo, MinSizeRel, None or "" (none
# given); default Release. Build folder: build-<compiler>-<type>. The options
# are those of the "release" (g++) and "clang-release" presets, with the
# build type and the folder given here.
set -euo pipefail
cd "$(dirname "$0")/.."
compiler="${1:?usage: scripts/build-config.sh gcc|clang [BUILD_TYPE] [cmake options...]}"
type="${2-Release}"
shift $(($# < 2 ? $# : 2))
case "$compiler" in
  gcc) preset=release ;;
  clang) preset=clang-release ;;
  *) echo "unknown compiler: $compiler (gcc or clang)" >&2; exit 2 ;;
esac
scripts/setup.sh
build="build-$compiler-$(echo "${type:-none}" | tr '[:upper:]' '[:lower:]')"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
start=$(date +%s)
cmake --preset "$preset" -B "$build" -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "$compiler ${type:-(no build type)}: built in $(($(date +%s) - start)) s ($build)"
