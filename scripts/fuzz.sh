#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang and libFuzzer in a folder of their
# own (build-fuzz) and runs each for a bounded time, several at once. Each starts from
# its corpus in tests/fuzz/corpus/<name>/; what it finds new goes to a folder of the
# run (kept with --keep), never into the tree. An input that makes a target fail is
# written to build-fuzz/findings/<name>/ and the run fails: mend the fault and add the
# input to the target's corpus, where every build's tests replay it.
# Usage: fuzz.sh [--time SECONDS] [--jobs N] [--keep DIR] [target...]
#   --time  seconds for each target (default 60)
#   --jobs  targets run at once (default: the processors, at most 8)
#   --keep  keep each target's new inputs in DIR/<name>/ instead of dropping them
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
seconds=60
cpus=$(nproc)
jobs=$((cpus < 8 ? cpus : 8))
keep=""
wanted=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) wanted+=("$1"); shift ;;
  esac
done
build=${TACCURO_FUZZ_BUILD:-build-fuzz}
CXX=${CXX_FUZZ:-clang++-14}
command -v "$CXX" > /dev/null || CXX=clang++
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$CXX" \
  -DTACCURO_FUZZ=ON
targets=()
for src in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  name=${name#fuzz_}
  if [ ${#wanted[@]} -eq 0 ] || printf '%s\n' "${wanted[@]}" | grep -qx "$name"; then
    targets+=("$name")
  fi
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz.sh: no such target: ${wanted[*]}" >&2; exit 2; }
cmake --build "$build" --parallel "${TACCURO_JOBS:-$cpus}" \
  --target "${targets[@]/#/fuzz_}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A leak is a failure as a crash is; Qt's and the engine's own known leaks are
# suppressed as in the sanitizer build.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$here/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$here/tests/sanitizers/ubsan.supp"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

run() {
  local name=$1
  local found="$build/findings/$name"
  local fresh="$work/$name"
  [ -n "$keep" ] && fresh="$keep/$name"
  mkdir -p "$found" "$fresh"
  # -timeout: one input longer than this is a hang (every target bounds its own waits
  # to a few seconds, so a loaded machine stays well inside it); -rss_limit_mb: a target that
  # takes this much memory for one input is a fault too.
  if "$build/tests/fuzz/fuzz_$name" "$fresh" "tests/fuzz/corpus/$name" \
      -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$found/" > "$work/$name.log" 2>&1; then
    echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" \
      | grep -o '[0-9]*$') inputs in ${seconds} s, no fault"
    return 0
  fi
  echo "fuzz $name: FAULT (inputs kept in $found/)" >&2
  tail -n 60 "$work/$name.log" >&2
  touch "$work/$name.failed"
  return 1
}

for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  run "$name" &
done
wait
# Each failed target leaves its mark (what wait -n returns may be of any job).
! compgen -G "$work/*.failed" > /dev/null
