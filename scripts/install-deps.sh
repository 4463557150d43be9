#!/usr/bin/env bash
# Debian 12 packages that building, running and testing Taccuro need.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl1-mesa-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  libssl-dev libqpdf-dev libcurl4-openssl-dev
  libgtest-dev python3-aiosmtpd
  xvfb xauth poppler-utils
  fonts-liberation2 qpdf libreoffice-calc-nogui
)
# With --with-server also the Firebird server, for the test that opens an archive
# through "localhost:/folder"; its SYSDBA password is the shipped default.
with_server=0
[ "${1:-}" = "--with-server" ] && with_server=1 && packages+=(firebird3.0-server)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  if [ $with_server -eq 1 ]; then
    echo "firebird3.0-server shared/firebird/enabled boolean true" | $SUDO debconf-set-selections
    echo "firebird3.0-server shared/firebird/sysdba_password/first_install password tallowfin" \
      | $SUDO debconf-set-selections
  fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
