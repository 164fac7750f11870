#!/usr/bin/env bash
# Installs everything the tests need, builds both targets and runs every test:
# the unit tests and the drawing readers' check (ezdxf, GDAL/OGR, LibreCAD) natively,
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# each libFuzzer harness of tests/fuzz/ for about a minute, the unit tests as
# Windows programs under Wine, then the Wine scripts in tests/wine/; last it
# builds the release packages (scripts/package.sh) and tests them
# (tests/package/run.sh).
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

bash scripts/install-deps.sh --all --readers --package --fuzz

# Results, one line per step, printed at the end.
summary=()
failed=0
step() {  # step NAME COMMAND...: runs a step, records pass or fail, goes on
  local name=$1; shift
  local start=$SECONDS rc=0
  echo
  echo "== $name"
  "$@" || rc=$?
  local took=$((SECONDS - start))
  if [ "$rc" -eq 0 ]; then
    summary+=("PASS  $name (${took}s)")
  else
    summary+=("FAIL  $name (exit $rc, ${took}s)")
    failed=$((failed + 1))
  fi
  return 0
}
finish() {
  echo
  echo "== Summary"
  printf '  %s\n' "${summary[@]}"
  if [ "$failed" -eq 0 ]; then
    echo "test.sh: all ${#summary[@]} steps passed"
  else
    echo "test.sh: $failed of ${#summary[@]} steps failed"
    exit 1
  fi
}

jobs=$(nproc 2>/dev/null || echo 2)

step "build native" bash scripts/build.sh native
step "build windows" bash scripts/build.sh windows
if [ "$failed" -ne 0 ]; then finish; fi

step "ctest native" ctest --preset native -j"$jobs"

# The unit tests (golden runs and robustness run included) under the
# sanitizers, every report fatal.
step "build asan" bash scripts/build.sh asan
step "ctest asan" ctest --preset asan

# Each harness replays its seeds and kept reproducers, then fuzzes for
# KAVREL_FUZZ_SECONDS (60): a crash, a sanitizer report or a broken rule of the
# structural check fails the step (docs/fuzzing.md).
fuzz_seconds=${KAVREL_FUZZ_SECONDS:-60}
step "build fuzz" bash scripts/build.sh fuzz
step "fuzz: whole run" bash tests/fuzz/run.sh run "$fuzz_seconds"
step "fuzz: settings" bash tests/fuzz/run.sh settings "$fuzz_seconds"

# Everything below runs Windows programs under Wine in one throw-away prefix.
source scripts/wine-env.sh
step "wine prefix" wine_env_setup
if [ -z "${KAVREL_WINE_READY:-}" ]; then finish; fi
step "ctest windows (wine)" ctest --preset windows

shopt -s nullglob
wine_scripts=(tests/wine/*.sh)
if [ ${#wine_scripts[@]} -gt 0 ]; then
  step "virtual display" wine_start_display
fi
for script in "${wine_scripts[@]}"; do
  step "wine: ${script#tests/wine/}" bash "$script" "$root"
done

# The release packages, built into dist/ and tested: the installer in a fresh
# prefix of its own, the zip in this one, the Debian package on this machine.
before=$failed
step "package" bash scripts/package.sh
if [ "$failed" -eq "$before" ]; then
  [ -n "${KAVREL_XVFB_PID:-}" ] || step "virtual display" wine_start_display
  step "package tests" bash tests/package/run.sh "$root"
fi

finish
