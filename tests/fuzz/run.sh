#!/usr/bin/env bash
# Runs one libFuzzer harness of build/fuzz (scripts/build.sh fuzz): first every
# seed (tests/fuzz/make_seeds.sh) and every reproducer kept in
# tests/fuzz/repro/HARNESS/ once, then (whole run only) the large inputs once
# with a time limit, then new inputs mutated from them for SECONDS.
# Usage: tests/fuzz/run.sh run|settings SECONDS [libFuzzer options for the fuzzing...]
# Environment:
#   KAVREL_FUZZ_CORPUS  a folder that keeps the corpus between runs
#                       (default: a temporary folder)
#   KAVREL_FUZZ_KNOWN=1 the whole-run harness tolerates the faults known to be
#                       open and counts them (see docs/fuzzing.md)
#   KAVREL_FUZZ_TIMEOUT seconds an input may take (default 20); more for a
#                       campaign under `nice` on a busy machine
# Exit status 0 when nothing was found; otherwise the input that failed is
# kept in build/fuzz/findings/ and named in the output.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -lt 2 ]; then
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
harness=$1
seconds=$2
shift 2
bin=$root/build/fuzz/tests/fuzz/fuzz_$harness
if [ ! -x "$bin" ]; then
  echo "run.sh: $bin is not built (bash scripts/build.sh fuzz)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work" ${KAVREL_FUZZ_WORK:+"$KAVREL_FUZZ_WORK"}' EXIT
# The harnesses' own folders (one per process, left behind by a finding).
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  KAVREL_FUZZ_WORK=$(mktemp -d -p /dev/shm kavrel-fuzz-run.XXXXXX)
else
  KAVREL_FUZZ_WORK=$work
fi
export KAVREL_FUZZ_WORK
bash "$root/tests/fuzz/make_seeds.sh" "$harness" "$work/seeds"
repro=$root/tests/fuzz/repro/$harness
mkdir -p "$work/repro"
if [ -d "$repro" ]; then cp "$repro"/* "$work/repro/" 2>/dev/null || true; fi
corpus=${KAVREL_FUZZ_CORPUS:-$work/corpus}
mkdir -p "$corpus"
findings=$root/build/fuzz/findings
mkdir -p "$findings"

case "$harness" in
  run) max_len=65536 ;;
  *) max_len=4096 ;;
esac
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# -max_len only for the fuzzing: a replayed input longer than it would be cut.
options=(-timeout="${KAVREL_FUZZ_TIMEOUT:-20}" -rss_limit_mb=2048 -artifact_prefix="$findings/$harness-")

failed() {
  echo "run.sh: $harness: $1" >&2
  exit 1
}

# replay FILE...: runs each input once; prints what each failing one broke.
replay() {
  local bad=0 f
  for f in "$@"; do
    if ! "$bin" "${options[@]}" "$f" >"$work/replay.log" 2>&1; then
      bad=$((bad + 1))
      echo "  FAIL $(basename "$f"):"
      # The harness's report up to its blank line, or the sanitizer's summary.
      awk '/^kavrel fuzz:/ { on = 1 } on && /^$/ { on = 0 } on || /runtime error:|^SUMMARY:/' \
        "$work/replay.log" | head -12 | sed 's/^/      /'
    fi
  done
  return "$bad"
}

echo "run.sh: replaying the seeds and the reproducers of $harness"
shopt -s nullglob
bad=0
replay "$work/seeds"/* "$work/repro"/* || bad=$((bad + $?))
if [ "$harness" = run ]; then
  echo "run.sh: replaying the large inputs (each within ${KAVREL_FUZZ_TIMEOUT:-20} seconds)"
  bash "$root/tests/fuzz/make_seeds.sh" large "$work/large"
  replay "$work/large"/* || bad=$((bad + $?))
fi
[ "$bad" -eq 0 ] || failed "$bad of the inputs replayed fail"

echo "run.sh: fuzzing $harness for $seconds seconds"
if ! "$bin" "${options[@]}" -dict="$root/tests/fuzz/kavrel.dict" -max_len=$max_len -print_final_stats=1 \
     -max_total_time="$seconds" "$@" \
     "$corpus" "$work/seeds" "$work/repro"; then
  ls -t "$findings" | head -1 | sed "s|^|run.sh: the input is kept in $findings/|" >&2
  failed "fuzzing found a fault (replay: $bin FILE)"
fi
echo "run.sh: $harness: nothing found in $seconds seconds"
