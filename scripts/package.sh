#!/usr/bin/env bash
# Builds the Debian package from a Release build and checks it: the desktop
# entry with desktop-file-validate, the .deb with lintian (any error fails).
# Install it with: apt install ./<build>/skarrow_*.deb
# Build folder: build-package, the "package" preset (SKARROW_PACKAGE_BUILD
# overrides the folder; CI hands it the Release build it has already made).
# The preset turns the tests and benchmarks off, also in a folder handed in:
# cpack builds every target of the folder, and only the program is packaged.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build="${SKARROW_PACKAGE_BUILD:-build-package}"
cmake --preset package -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target skarrow
rm -f "$build"/skarrow_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=("$build"/skarrow_*.deb)
desktop-file-validate res/skarrow.desktop
dpkg-deb --info "${deb[0]}" | sed -n '/Package:/,$p'
dpkg-deb --contents "${deb[0]}" | awk '{print $3, $6}'
# lintian says so when run as root; that is fine on a throw-away machine.
lintian --fail-on error --info "${deb[0]}" || {
  echo "lintian found errors in ${deb[0]}" >&2
  exit 1
}
echo "package: ${deb[0]} ($(du -k "${deb[0]}" | cut -f1) KiB)"
