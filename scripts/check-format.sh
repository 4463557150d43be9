#!/usr/bin/env bash
# Every C++ source follows .clang-format as clang-format 14 reads it (another major
# version formats some constructs differently, so the version is pinned).
set -euo pipefail
cd "$(dirname "$0")/.."
cf=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$cf" ] || { echo "check-format: clang-format 14 is missing (package clang-format)"; exit 1; }
major=$("$cf" --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
[ "$major" = 14 ] || { echo "check-format: clang-format $major found, 14 wanted"; exit 1; }
git ls-files '*.cpp' '*.h' | xargs "$cf" --dry-run --Werror
echo "check-format: clean"
