#!/usr/bin/env bash
# Writes the seed inputs of a harness into a folder, made from the golden cases
# (tests/golden/cases/*: args, settings.ini, input.sim) and the bundled example.
# Usage: tests/fuzz/make_seeds.sh run|settings FOLDER
#        tests/fuzz/make_seeds.sh large FOLDER   (inputs too large to mutate:
#        a long D00 line, a long parcel; replayed once with a time limit)
# The input layout of the whole-run harness is described in FuzzRun.cpp.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
kind=$1
out=$2
mkdir -p "$out"

# The first byte of a whole-run input: the command-line options of `args`.
options_byte() {
  local args=" $(echo $1 | tr -d "\r") " b=3
  case "$args" in
    *" --group-level 0 "*) b=0 ;;
    *" --group-level 1 "*) b=1 ;;
    *" --group-level 2 "*) b=2 ;;
  esac
  case "$args" in *" --lines 3d "*) b=$((b | 4)) ;; esac
  case "$args" in *" --axes math "*) b=$((b | 8)) ;; esac
  case "$args" in *" --input-unit mm "*) b=$((b | 16)) ;; esac
  case "$args" in *" --drawing-unit mm "*) b=$((b | 32)) ;; esac
  echo "$b"
}

# whole_run NAME ARGS SETTINGS_FILE SIMA_FILE
whole_run() {
  local file=$out/$1
  printf "\\$(printf '%03o' "$(options_byte "$2")")\\000\\000\\000" >"$file"
  [ -f "$3" ] && cat "$3" >>"$file"
  printf '@SIMA@\n' >>"$file"
  cat "$4" >>"$file"
}

case "$kind" in
  run)
    for dir in "$root"/tests/golden/cases/*/; do
      name=$(basename "$dir")
      whole_run "golden-$name" "$(cat "$dir/args")" "$dir/settings.ini" "$dir/input.sim"
    done
    for level in 0 1 2; do
      for lines in 2d 3d; do
        whole_run "example-$level-$lines" "--group-level $level --lines $lines" \
          "$root/examples/sample.ini" "$root/examples/sample.sim"
      done
    done
    ;;
  settings)
    cp "$root/examples/sample.ini" "$out/example"
    for f in "$root"/tests/golden/cases/*/settings.ini; do
      cp "$f" "$out/golden-$(basename "$(dirname "$f")")"
    done
    ;;
  large)
    # A D00 line of 1,000,000 keys (2 MB), and a parcel of 200,000 vertices
    # (past the capacities of the outline and the area lists); group level 0,
    # 2D lines.
    python3 - "$out" <<'PY'
import sys
out = sys.argv[1]
head = bytes([0, 0, 0, 0]) + b"@SIMA@\n"
with open(out + "/long-d00-line", "wb") as f:
    f.write(head + b"A01,1,P1,0.0,0.0,0.0\r\nD00,1," + b"k," * 1000000 + b"1\r\nB01,1,P1\r\nD99\r\n")
with open(out + "/long-parcel", "wb") as f:
    f.write(head + b"A01,1,P1,0.0,0.0,0.0\r\nA01,2,P2,1.0,0.0,0.0\r\nD00,1,1-1,1\r\n"
            + b"B01,1,P1\r\nB01,2,P2\r\n" * 100000 + b"D99\r\n")
PY
    ;;
  *)
    echo "make_seeds.sh: unknown kind '$kind' (use run, settings or large)" >&2
    exit 2
    ;;
esac
