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
  -DTACCURO_BENCH=OFF -DTACCURO_WERROR="${TACCURO_WERROR:-OFF}"
cmake --build "$build" --parallel "${TACCURO_JOBS:-$(nproc)}"
# halt_on_error: the first report ends the program, and abort_on_error makes it a
# crash the test runner shows. detect_leaks: leaks are looked for when each test
# program ends. allow_user_segv_handler: the engine installs signal handlers of its
# own and keeps them. verify_asan_link_order=0: the
# engine's own tools (isql-fb, which some tests run) load the plugin module, built with
# the sanitizers too, into a program without them.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=0:allow_user_segv_handler=1:verify_asan_link_order=0:suppressions=$here/tests/sanitizers/asan.supp"
export LSAN_OPTIONS="suppressions=$here/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=$here/tests/sanitizers/ubsan.supp"
cd "$build"
jobs=${TACCURO_JOBS:-$(nproc)}
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" "$@" || status=$?
[ $status -eq 0 ] && exit 0
# The leak checker itself crashes in some programs that use the archive, under ctest
# only, while it stops the program's threads at its end ("LeakSanitizer has
# encountered a fatal error"): that is no report of the program. When every failed
# test failed only so, those run once more without the leak check (the address and
# undefined-behaviour checks still hold), and say so; any other failure stands.
log=Testing/Temporary/LastTest.log
crashed=$(awk '/^[0-9]+\/[0-9]+ Testing: /{name=$3} /LeakSanitizer has encountered a fatal error/{print name}' "$log" | sort -u)
failed=$(cut -d: -f2 Testing/Temporary/LastTestsFailed.log | sort -u)
if [ -z "$failed" ] || [ -n "$(comm -23 <(echo "$failed") <(echo "$crashed"))" ]; then
  exit $status
fi
echo "test-sanitize: the leak checker crashed in: $(echo $failed);" \
  "once more without leak checks" >&2
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" QT_QPA_PLATFORM=offscreen \
  ctest --output-on-failure --parallel "$jobs" \
  -R "^($(echo $failed | tr ' ' '|'))\$"
