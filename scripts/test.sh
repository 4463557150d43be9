#!/usr/bin/env bash
# Configure, build and run every test (widgets on the offscreen platform).
# TACCURO_WERROR=ON (as CI sets it) makes every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTACCURO_WERROR="${TACCURO_WERROR:-OFF}"
cmake --build build --parallel
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)"
