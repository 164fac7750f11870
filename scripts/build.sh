#!/usr/bin/env bash
# Configures and builds Kavrel with the CMake presets.
# Usage: scripts/build.sh [native|windows|all|asan|fuzz]   (default: native)
#   native  -> build/native   (kavrel, kavrel_unit_tests)
#   windows -> build/windows  (kavrel.exe, Kavrel.exe, the same tests as .exe)
#   all     -> native and windows
#   asan    -> build/asan     (kavrel_unit_tests under ASan and UBSan, GCC)
#   fuzz    -> build/fuzz     (the libFuzzer harnesses of tests/fuzz, clang)
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-native}
case "$target" in
  native|windows|asan|fuzz) presets=("$target") ;;
  all) presets=(native windows) ;;
  *) echo "build.sh: unknown target '$target' (use native, windows, all, asan or fuzz)" >&2; exit 2 ;;
esac

jobs=$(nproc 2>/dev/null || echo 2)
for preset in "${presets[@]}"; do
  echo "build.sh: preset $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
done
