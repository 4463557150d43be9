#!/usr/bin/env bash
# Debian 12 packages that building, running and testing Taccuro need.
# Usage: install-deps.sh [--with-server] [--print]
#   --with-server  also what only the tests need (the Firebird server, the spreadsheet converter)
#   --print        print the package list, one a line, and install nothing
#                  (scripts/check-packages.sh reads the list this way)
set -euo pipefail
# libgmock-dev: GTest's CMake configuration reads GMock's too where it is installed, so the
# build is configured alike on every machine only with it. The fonts are the reports' own.
# qt6-translations-l10n: Qt's own dialogs (file picker, print dialog) in Italian.
# qt6-pdf-dev: the documents' viewer shows attached PDFs page by page;
# qt6-image-formats-plugins: and TIFF pictures (Qt reads PNG and JPEG itself).
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl1-mesa-dev
  qt6-translations-l10n qt6-pdf-dev qt6-image-formats-plugins
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  libssl-dev libqpdf-dev libcurl4-openssl-dev libofx-dev libzip-dev
  fonts-liberation2 fonts-dejavu-core
  libgtest-dev libgmock-dev python3-aiosmtpd
  clang-format
  xvfb xauth poppler-utils
)
# With --with-server also the Firebird server, for the test that opens an archive
# through "localhost:/folder" (its SYSDBA password is the shipped default), the
# headless spreadsheet program with which the tests read back the exported sheets,
# and the tools of the tests and of CI's checks.
with_server=0
print_only=0
for arg in "$@"; do
  case "$arg" in
    --with-server) with_server=1 ;;
    --print) print_only=1 ;;
    *) echo "install-deps.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
# qpdf reads back the PDFs' encryption, openssl makes the SMTP test's certificate;
# clang-tidy is one of CI's checks (clang-format, above, is also the build's format
# target); clang and libFuzzer build the fuzz targets (scripts/fuzz.sh).
[ $with_server -eq 1 ] && packages+=(firebird3.0-server libreoffice-calc-nogui qpdf openssl
                                     clang-tidy clang libfuzzer-14-dev)
if [ $print_only -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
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
