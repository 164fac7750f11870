#!/usr/bin/env bash
# Converts SIMA files with kavrel in every group level (0, 1, 2) and line form
# (2d, 3d), without and with the drawing's own tables (--tables), and has each
# drawing checked: its structure by check_dxf.py, a full read and audit by
# ezdxf, a full read by GDAL/OGR (ogrinfo -al, which must print no ERROR), the
# vertices of each polyline against its block's B01 records by
# check_vertices.py, and one drawing rendered by LibreCAD. The drawings with
# tables are checked by check_tables.py besides: every layer with its colour
# and every text style as the settings give them, in the file and as ezdxf,
# GDAL/OGR, dxflib and LibreCAD (which prints each of them) find them.
# Inputs: examples/sample.sim and every tests/golden/cases/*/input.sim, each
# with its case's settings.ini and args (the level and the lines set here win).
#
# Usage: tests/readers/run.sh [KAVREL [READ_DXFLIB]]
#   KAVREL       default: build/native/src/kavrel
#   READ_DXFLIB  the dxflib reader built from read_dxflib.cpp (default:
#                build/native/tests/read_dxflib)
# Exit status: 0 all passed, 1 a check failed, 77 the structural checks
# passed but ezdxf, GDAL, LibreCAD or dxflib is not installed
# (scripts/install-deps.sh --all --readers installs them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
kavrel=${1:-$root/build/native/src/kavrel}
read_dxflib=${2:-$root/build/native/tests/read_dxflib}
[ -x "$kavrel" ] || { echo "readers: no kavrel at $kavrel (build first)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kavrel-readers.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ezdxf comes from Debian's python3-ezdxf: the first python3 that imports it.
python=""
for p in python3 /usr/bin/python3; do
  if command -v "$p" >/dev/null && "$p" -c "import ezdxf" 2>/dev/null; then python=$p; break; fi
done
missing=()
check_python=$python
if [ -z "$python" ]; then
  missing+=(ezdxf)
  check_python=$(command -v python3 || command -v /usr/bin/python3) || { echo "readers: no python3" >&2; exit 1; }
fi

failed=0
drawings=()
tabled=()    # the drawings with tables
lists=()     # per input: a file naming its settings, then its drawings with tables
inputs=("$root/examples/sample.sim" "$root"/tests/golden/cases/*/input.sim)
for input in "${inputs[@]}"; do
  [ -f "$input" ] || continue
  dir=$(dirname "$input")
  case "$input" in
    */tests/golden/cases/*) name=$(basename "$dir") ;;
    *) name=$(basename "$input" .sim) ;;
  esac
  settings="$dir/$(basename "$input" .sim).ini"
  [ -f "$dir/settings.ini" ] && settings="$dir/settings.ini"
  if [ ! -f "$settings" ]; then settings="$work/empty.ini"; : >"$settings"; fi
  args=()
  [ -f "$dir/args" ] && read -r -a args < <(tr -d '\r' < "$dir/args")
  made=()
  list="$work/tables-${#lists[@]}.list"
  printf '%s\n' "$settings" >"$list"
  lists+=("$list")
  for level in 0 1 2; do
    for lines in 2d 3d; do
      for tables in "" --tables; do
        out="$work/${name}_gl${level}_${lines}${tables:+_tables}.dxf"
        rc=0
        "$kavrel" convert "$input" -o "$out" --settings "$settings" "${args[@]}" \
          --group-level "$level" --lines "$lines" $tables >"$work/log" 2>&1 || rc=$?
        if [ "$rc" -eq 0 ]; then
          drawings+=("$out")
          made+=("$out")
          if [ -n "$tables" ]; then
            tabled+=("$out")
            printf '%s\n' "$out" >>"$list"
          fi
        elif [ "$rc" -eq 1 ] && [ "$name" != sample ] && [ ! -e "$out" ]; then
          # A case made to stop the run: no drawing to check.
          echo "stopped $name gl$level $lines $tables: $(paste -sd " " "$work/log")"
        else
          echo "FAIL $name gl$level $lines $tables: kavrel exit $rc"
          cat "$work/log"
          failed=1
        fi
      done
    done
  done
  # Each polyline against its block in the SIMA file.
  if [ ${#made[@]} -gt 0 ] &&
     ! "$check_python" "$here/check_vertices.py" "$input" "$settings" "${made[@]}" >"$work/vertices.log"; then
    sed "s|$work/||" "$work/vertices.log" | grep -v '^ok'
    failed=1
  fi
done

echo "== polyline vertices (${#drawings[@]} drawings): $([ "$failed" -eq 0 ] && echo "all as their blocks" || echo "FAILED")"
echo "== structure${python:+ and ezdxf} (${#drawings[@]} drawings)"
flags=()
[ -n "$python" ] || flags=(--no-ezdxf)
"$check_python" "$here/check_dxf.py" "${flags[@]}" "${drawings[@]}" | sed "s|$work/||" || failed=1

echo "== GDAL/OGR"
if command -v ogrinfo >/dev/null; then
  for drawing in "${drawings[@]}"; do
    if ! ogrinfo -al -q "$drawing" >"$work/ogr.log" 2>&1 || grep -q ERROR "$work/ogr.log"; then
      echo "FAIL ogrinfo $(basename "$drawing")"
      grep ERROR "$work/ogr.log" | head -n 5
      failed=1
    fi
  done
  echo "ogrinfo read ${#drawings[@]} drawings"
else
  missing+=(gdal-bin)
fi

echo "== LibreCAD"
if command -v librecad >/dev/null; then
  drawing="$work/sample_gl1_2d.dxf"
  pdf="$work/sample_gl1_2d.pdf"  # dxf2pdf names the PDF after the drawing
  if ! QT_QPA_PLATFORM=offscreen timeout 120 librecad dxf2pdf -a -t "$work" "$drawing" \
        >"$work/librecad.log" 2>&1 || [ ! -s "$pdf" ]; then
    echo "FAIL librecad dxf2pdf $(basename "$drawing")"
    cat "$work/librecad.log"
    failed=1
  elif command -v pdftoppm >/dev/null; then
    # Something must be drawn: the page may not be blank.
    pdftoppm -gray -r 30 -singlefile "$pdf" "$work/page"
    if "$check_python" -c '
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)  # P5, width, height, maxval, pixels
sys.exit(0 if min(parts[4]) < 128 else 1)' "$work/page.pgm"; then
      echo "ok   librecad rendered $(basename "$drawing")"
    else
      echo "FAIL librecad rendered a blank page for $(basename "$drawing")"
      failed=1
    fi
  else
    echo "ok   librecad wrote $(basename "$pdf") (pdftoppm missing: not looked at)"
  fi
else
  missing+=(librecad)
fi

echo "== tables (${#tabled[@]} drawings): ezdxf, GDAL/OGR, dxflib, LibreCAD"
if [ -n "$python" ]; then
  flags=()
  command -v ogrinfo >/dev/null && flags+=(--ogr)
  if [ -x "$read_dxflib" ]; then flags+=(--dxflib "$read_dxflib"); else missing+=(dxflib); fi
  if command -v librecad >/dev/null && command -v pdftoppm >/dev/null && [ ${#tabled[@]} -gt 0 ]; then
    # One LibreCAD prints them all, each to a PDF of its name.
    mkdir -p "$work/pdf"
    QT_QPA_PLATFORM=offscreen timeout 600 librecad dxf2pdf -a -t "$work/pdf" "${tabled[@]}" \
      >"$work/librecad.log" 2>&1 || { echo "FAIL librecad dxf2pdf"; cat "$work/librecad.log"; failed=1; }
    flags+=(--librecad "$work/pdf")
  fi
  for list in "${lists[@]}"; do
    mapfile -t entries <"$list"
    [ ${#entries[@]} -gt 1 ] || continue
    "$python" "$here/check_tables.py" "${flags[@]}" "${entries[@]}" | sed "s|$work/||" || failed=1
  done
fi

if [ "$failed" -ne 0 ]; then exit 1; fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "readers: structure passed; not installed: ${missing[*]} (scripts/install-deps.sh --all --readers)"
  exit 77
fi
echo "readers: all passed"
