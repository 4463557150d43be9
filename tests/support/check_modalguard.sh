#!/bin/bash
# Runs the probe's failing window tests with a short watchdog: the run must end well
# within its bound, report the three failures, and still pass the sound test.
set -u
probe=$1
out=$(mktemp /tmp/taccuro-modalguard-XXXXXX)
trap 'rm -f "$out"' EXIT
start=$(date +%s)
TACCURO_TEST_WATCHDOG_S=3 timeout 60 "$probe" --gtest_filter=-ModalGuardProbeBlocked.* > "$out" 2>&1
code=$?
elapsed=$(( $(date +%s) - start ))
fail() { cat "$out"; echo "FAIL: $*" >&2; exit 1; }
[ "$code" -ne 124 ] || fail "the probe hung until the time-out"
[ "$code" -ne 0 ] || fail "the probe's failures were not reported"
[ "$elapsed" -le 20 ] || fail "the probe took $elapsed s"
for t in FailsInsideTheStepThatClosesTheWindow FailsWithTwoWindowsOpen NeverClosesItsWindow; do
    grep -q "^\[  FAILED  \] ModalGuardProbe.$t " "$out" || fail "$t did not fail"
done
grep -q "more than 3 s" "$out" || fail "the watchdog did not say why"
grep -q "^\[       OK \] ModalGuardProbe.ZzzASoundTestAfterwards" "$out" ||
    fail "the sound test did not pass after the others"
echo "failing window tests ended in $elapsed s"

# A test whose main thread blocks in a system call: the guard's own thread ends the
# program, failed, seconds after the watchdog time.
start=$(date +%s)
TACCURO_TEST_WATCHDOG_S=3 timeout 60 "$probe" --gtest_filter=ModalGuardProbeBlocked.* > "$out" 2>&1
code=$?
elapsed=$(( $(date +%s) - start ))
[ "$code" -ne 124 ] || fail "the blocked probe hung until the time-out"
[ "$code" -ne 0 ] || fail "the blocked probe was not failed"
[ "$elapsed" -le 15 ] || fail "the blocked probe took $elapsed s"
grep -q "BlocksItsMainThreadInASystemCall blocked its main thread" "$out" ||
    fail "the guard did not say which test was blocked"
echo "a blocked window test ended in $elapsed s"
