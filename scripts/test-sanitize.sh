#!/usr/bin/env bash
# The whole test suite once more, built in a folder of its own (build-sanitize) with the
# address and undefined-behaviour sanitizers. Any report ends the test program that
# made it, so the test fails: a bad read or write, a leak at the end of a program,
# undefined behaviour. The suppression files in tests/sanitizers name the few known
# reports of the Firebird engine and of Qt themselves, each with its reason.
# Usage: test-sanitize.sh [ctest arguments...]   (e.g. -R tst_statement)
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
build=${TACCURO_SANITIZE_BUILD:-build-sanitize}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTACCURO_SANITIZE=ON \
  -DTACCURO_WERROR="${TACCURO_WERROR:-OFF}"
cmake --build "$build" --parallel "${TACCURO_JOBS:-$(nproc)}"
# halt_on_error: the first report ends the program. detect_leaks: leaks are looked for
# when each test program ends. The engine keeps its own signal handlers, so the
# sanitizers leave theirs alone (handle_segv=0 would hide a crash: it stays on).
# abort_on_error gives the crash the test runner shows.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=0:strict_string_checks=0:allow_user_segv_handler=1:suppressions=$here/tests/sanitizers/asan.supp"
export LSAN_OPTIONS="suppressions=$here/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=$here/tests/sanitizers/ubsan.supp"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "${TACCURO_JOBS:-$(nproc)}" "$@"
