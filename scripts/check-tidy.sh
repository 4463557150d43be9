#!/usr/bin/env bash
# clang-tidy with the project's .clang-tidy over every source of src/, on the
# compile commands of a configured build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[ -n "$tidy" ] || { echo "check-tidy: clang-tidy is missing (package clang-tidy)"; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "check-tidy: configure $build first"; exit 1; }
# pdfwriter.cpp includes qpdf's headers, which clang 14 cannot compile against
# libstdc++ 12 (an incomplete type inside std::vector); gcc builds them fine.
files=$(git ls-files 'src/*.cpp' | grep -v '^src/reports/pdfwriter.cpp$')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The build may make warnings errors (TACCURO_WERROR, for gcc): clang's own warnings
# are not this check's findings, so they stay warnings, which .clang-tidy leaves out.
echo "$files" | xargs -P "$(nproc)" -n 4 "$tidy" -p "$build" --quiet --extra-arg=-Wno-error \
    >"$log" 2>/dev/null || true
if grep -E 'warning:|error:' "$log"; then
    echo "check-tidy: the findings above need mending"
    exit 1
fi
echo "check-tidy: clean"
