#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from what clang-format (with the
# repository's .clang-format) makes of it. Nothing is changed; to mend, run
#   clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
sources=('*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.hxx' '*.inl')
git ls-files -z -- "${sources[@]}" | xargs -0 --no-run-if-empty clang-format --dry-run --Werror
echo "format: $(git ls-files -- "${sources[@]}" | wc -l) files clean"
