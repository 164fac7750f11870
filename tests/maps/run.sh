#!/usr/bin/env bash
# Checks the files for maps that kavrel writes with map readers: every
# GeoJSON file the golden runs write (their own expected ones, and every case
# again with --geojson) read by GDAL/OGR (ogrinfo -al with no ERROR; ogr2ogr
# to a GeoPackage, which must hold as many features), each checked by
# check_geojson.py (structure, 9 decimals, every polygon valid and
# counter-clockwise, through Shapely's GEOS); then the latitudes and
# longitudes against PROJ over 10,260 points in the 19 zones (check_proj.py).
#
# Usage: tests/maps/run.sh [KAVREL]   (default: build/native/src/kavrel)
# Exit status: 0 all passed, 1 a check failed, 77 GDAL, PROJ or Shapely is not
# installed (scripts/install-deps.sh --readers installs them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
kavrel=${1:-$root/build/native/src/kavrel}
[ -x "$kavrel" ] || { echo "maps: no kavrel at $kavrel (build first)" >&2; exit 1; }

python=""
for p in python3 /usr/bin/python3; do
  if command -v "$p" >/dev/null && "$p" -c "import shapely" 2>/dev/null; then python=$p; break; fi
done
missing=()
[ -n "$python" ] || missing+=(python3-shapely)
command -v ogrinfo >/dev/null || missing+=(gdal-bin)
command -v cs2cs >/dev/null || missing+=(proj-bin)
if [ ${#missing[@]} -gt 0 ]; then
  echo "maps: not installed: ${missing[*]} (scripts/install-deps.sh --readers)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kavrel-maps.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
failed=0

# The golden cases' own GeoJSON files, and every case run again with one.
files=("$root"/tests/golden/cases/*/expected/out.geojson)
for dir in "$root"/tests/golden/cases/*/ "$root/examples/"; do
  case "$dir" in
    */examples/) input="$dir/sample.sim"; settings="$dir/sample.ini"; name=sample ;;
    *) input="$dir/input.sim"; settings="$dir/settings.ini"; name=$(basename "$dir") ;;
  esac
  if [ ! -f "$settings" ]; then settings="$work/empty.ini"; : >"$settings"; fi
  args=()
  [ -f "$dir/args" ] && read -r -a args < <(tr -d '\r' < "$dir/args")
  out="$work/$name.dxf"
  rc=0
  "$kavrel" convert "$input" -o "$out" --settings "$settings" "${args[@]}" --geojson --zone 9 --area-csv \
    >"$work/log" 2>&1 || rc=$?
  if [ "$rc" -eq 0 ]; then
    files+=("$work/$name.geojson")
  elif [ "$rc" -ne 1 ] || [ -e "$work/$name.geojson" ]; then
    # Only a case made to stop the run may write no GeoJSON file.
    echo "FAIL $name: kavrel exit $rc"
    cat "$work/log"
    failed=1
  fi
done

echo "== GDAL/OGR (${#files[@]} GeoJSON files)"
for file in "${files[@]}"; do
  label=${file#"$root"/}
  label=${label#"$work"/}
  if ! ogrinfo -al -q "$file" >"$work/ogr.log" 2>&1 || grep -q ERROR "$work/ogr.log"; then
    echo "FAIL ogrinfo $label"
    grep ERROR "$work/ogr.log" | head -n 5
    failed=1
    continue
  fi
  gpkg="$work/check.gpkg"
  rm -f "$gpkg"
  if ! ogr2ogr -f GPKG "$gpkg" "$file" >"$work/ogr2ogr.log" 2>&1; then
    echo "FAIL ogr2ogr $label"
    head -n 5 "$work/ogr2ogr.log"
    failed=1
    continue
  fi
  written=$("$python" -c 'import json, sys; print(len(json.load(open(sys.argv[1], encoding="utf-8"))["features"]))' "$file")
  stored=$(ogrinfo -so -al "$gpkg" | awk -F': ' '/^Feature Count/ { n += $2 } END { print n + 0 }')
  if [ "$written" != "$stored" ]; then
    echo "FAIL $label: $written features, the GeoPackage holds $stored"
    failed=1
  fi
done
echo "ogrinfo and ogr2ogr read ${#files[@]} files"

echo "== structure and polygons (Shapely)"
"$python" "$here/check_geojson.py" "${files[@]}" | sed "s|$work/||; s|$root/||" || failed=1

echo "== PROJ"
mkdir "$work/proj"
"$python" "$here/check_proj.py" "$kavrel" "$work/proj" || failed=1

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "maps: all passed"
