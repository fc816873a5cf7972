#!/usr/bin/env bash
# The program's own text is the same bytes whichever compiler built it: the
# usage text (Chinese and English) and the version of two builds must read
# byte for byte alike. CI compares the g++ and the clang Release builds.
#   scripts/compare-builds.sh [BUILD_A] [BUILD_B]
# Defaults: build-gcc-release and build-clang-release.
set -euo pipefail
cd "$(dirname "$0")/.."
a="${1:-build-gcc-release}/skarrow"
b="${2:-build-clang-release}/skarrow"
for program in "$a" "$b"; do
  [ -x "$program" ] || { echo "compare-builds: no program $program" >&2; exit 2; }
done
# What a terminal shows for one invocation, with the exit status; the
# environment is cleared so that only the locale chooses.
shown() {
  local program="$1" locale="$2"
  shift 2
  env -i LC_ALL="$locale" "$program" "$@" 2>&1 && echo "exit 0" || echo "exit $?"
}
status=0
for locale in zh_CN.UTF-8 C.UTF-8; do
  for option in --help --version; do
    if ! cmp -s <(shown "$a" "$locale" "$option") <(shown "$b" "$locale" "$option"); then
      echo "compare-builds: $option under $locale differs between $a and $b:" >&2
      diff <(shown "$a" "$locale" "$option") <(shown "$b" "$locale" "$option") >&2 || true
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "compare-builds: $a and $b print the same text"
exit "$status"
