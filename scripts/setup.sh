#!/usr/bin/env bash
# Installs the system packages Skarrow needs to build, run and test on
# Debian 12. Only what is missing is installed.
set -euo pipefail
packages=(
  cmake g++ make pkg-config clang-format
  qt6-base-dev libqt6test6 qt6-translations-l10n
  libcurl4-openssl-dev libgumbo-dev libidn2-dev libcpp-httplib-dev libzip-dev uuid-dev nlohmann-json3-dev
  libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei
  xvfb xauth
  curl clang libclang-rt-dev
  lintian desktop-file-utils appstream groff-base
  python3 python3-pyatspi at-spi2-core dbus
  epubcheck
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
