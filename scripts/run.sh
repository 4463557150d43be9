#!/usr/bin/env bash
# Build Taccuro and start it on its program folder (created on first start).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel --target taccuro
exec build/src/app/taccuro "$@"
