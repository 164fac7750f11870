#!/usr/bin/env bash
# The benchmark of the files for maps: on a file like a surveyor's (bench/
# gen_sima.cpp --surveyor: 100,000 points, 25,000 parcels of four vertices,
# every fifth side an arc), the plain run (group level 0, 2D, area table off)
# and the everything-on run (group level 2, 3D, area table on) without and
# with --geojson (zone IX), the everything-on run with the area CSV as well,
# and the GeoJSON file a user would otherwise script (bench/geojson_pyproj.py:
# pyproj and json, the same points, blocks and arc points, fewer properties).
# Prints one Markdown table on stdout, progress on stderr.
#   bench/maps.sh [BIN [POINTS]]   (BIN: a release build, default build/bench;
#                                   POINTS: default 100000)
# REPEAT=n (default 3) runs every measurement n times, round by round, and
# keeps the best wall time, the best processor time and the largest peak
# memory. Goals: the everything-on run with GeoJSON at most 1.25 times the
# same run without, and at least 10 times faster than the script. Ends with
# status 1 when a run stops or writes no GeoJSON file, or when the script's
# file holds another number of features than Kavrel's.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
bin=${1:-build/bench}
points=${2:-100000}
repeat=${REPEAT:-3}

fail() {
  echo "bench/maps.sh: $*" >&2
  exit 1
}
[[ "$points" =~ ^[0-9]+$ ]] || fail "bad number of points '$points'"
[[ "$repeat" =~ ^[1-9][0-9]*$ ]] || fail "bad REPEAT '$repeat'"
[ -x "$bin/src/kavrel" ] && [ -x "$bin/bench/measure" ] ||
  fail "no release build in $bin (cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVREL_TESTS=OFF)"
/usr/bin/python3 -c 'import pyproj' 2>/dev/null ||
  fail "pyproj is missing: install Debian's python3-pyproj (bash scripts/install-deps.sh --readers)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin/bench/gen_sima" --surveyor "$points" "$work/big.sim" 2>"$work/gen" || fail "gen_sima failed"
read -r _ _ blocks _ <"$work/gen"
# Everything drawn; the area table with every rounding chosen (coordinates at
# 3 decimals, calculation at 6, areas at 2).
write_settings() {  # AREA_SHOWN OUT.ini
  iconv -f UTF-8 -t CP932 >"$2" <<INI
[面積値]
表示=$1
座標値丸め=少数点以下3位
面積値=少数点以下2位
単位表示=1
座標値丸め数=4
面積値数=2
地番位置からのギャップ=1
[計算値]
座標値丸め=少数点以下6位
座標値丸め数=6
INI
}
write_settings 0 "$work/off.ini"
write_settings 1 "$work/on.ini"

# Runs as "NAME SETTINGS GROUP_LEVEL LINES FLAGS...".
runs=("plain off 0 2d" "plain+geojson off 0 2d --geojson --zone 9"
      "all on 2 3d" "all+geojson on 2 3d --geojson --zone 9"
      "all+geojson+csv on 2 3d --geojson --zone 9 --area-csv")
: >"$work/times"
for ((round = 1; round <= repeat; ++round)); do
  echo "maps: round $round of $repeat" >&2
  for run in "${runs[@]}"; do
    read -r name settings group lines flags <<<"$run"
    rm -f "$work"/out*
    # shellcheck disable=SC2086
    "$bin/bench/measure" "$work/time" "$bin/src/kavrel" convert "$work/big.sim" -o "$work/out.dxf" \
      --settings "$work/$settings.ini" --group-level "$group" --lines "$lines" $flags >"$work/log" 2>&1 ||
      fail "$name stopped: $(head -c 1000 "$work/log")"
    if [[ "$name" == *geojson* ]]; then
      [ -s "$work/out.geojson" ] || fail "$name wrote no GeoJSON file"
      echo "$name-mb $(stat -c %s "$work/out.geojson")" >>"$work/sizes"
      [ "$round" -gt 1 ] || kavrel_features=$(/usr/bin/python3 -c \
        'import json, sys; print(len(json.load(open(sys.argv[1]))["features"]))' "$work/out.geojson")
    fi
    echo "$name $(cat "$work/time")" >>"$work/times"
  done
  "$bin/bench/measure" "$work/time" /usr/bin/python3 bench/geojson_pyproj.py "$work/big.sim" 9 \
    "$work/script.geojson" >"$work/log" 2>&1 || fail "the script stopped: $(head -c 1000 "$work/log")"
  echo "script $(cat "$work/time")" >>"$work/times"
  echo "script-mb $(stat -c %s "$work/script.geojson")" >>"$work/sizes"
  said=$(tail -n 1 "$work/log")
  [ "$said" = "$kavrel_features" ] || fail "the script wrote $said features, Kavrel $kavrel_features"
done

echo
awk -v points="$points" -v blocks="$blocks" -v repeat="$repeat" -v cores="$(nproc)" \
    -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
  FILENAME ~ /sizes$/ { sub(/-mb$/, "", $1); mb[$1] = $2 / 1e6; next }
  {
    if (!($1 in wall) || $2 < wall[$1]) wall[$1] = $2
    if ($3 > peak[$1]) peak[$1] = $3
    if (!($1 in cpu) || $4 < cpu[$1]) cpu[$1] = $4
    if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 }
  }
  END {
    label["plain"] = "plain run (group level 0 2D, area table off)"
    label["plain+geojson"] = "plain run with GeoJSON"
    label["all"] = "everything on (group level 2 3D, area table on)"
    label["all+geojson"] = "everything on with GeoJSON"
    label["all+geojson+csv"] = "everything on with GeoJSON and area CSV"
    label["script"] = "pyproj and json script"
    printf "#### The files for maps: %d points, %d parcels (a surveyor'"'"'s file), best of %d runs\n\n", points, blocks, repeat
    print "| run | wall s | CPU s | × the same run without | × faster than the script | peak MB | GeoJSON MB |"
    print "|---|--:|--:|--:|--:|--:|--:|"
    for (i = 1; i <= n; ++i) {
      k = order[i]
      base = k; sub(/\+.*/, "", base)
      ratio = k ~ /\+/ ? sprintf("%.2f", wall[k] / wall[base]) : ""
      fast = k == "script" ? "" : sprintf("%.1f", wall["script"] / wall[k])
      printf "| %s | %.2f | %.2f | %s | %s | %.0f | %s |\n", label[k], wall[k], cpu[k], ratio, fast,
        peak[k] / 1024, k in mb ? sprintf("%.1f", mb[k]) : ""
    }
    printf "\n%d cores, load average %s at the end.\n", cores, load
    slow = wall["all+geojson"] / wall["all"]
    fast = wall["script"] / wall["all+geojson"]
    if (slow <= 1.25 && fast >= 10) { print "\nThe GeoJSON row meets both goals."; exit }
    print "\nOff the goals:"
    if (slow > 1.25) printf "- everything on with GeoJSON takes %.2f× the run without (goal: at most 1.25×)\n", slow
    if (fast < 10) printf "- everything on with GeoJSON is %.1f× faster than the script (goal: at least 10×)\n", fast
  }' "$work/sizes" "$work/times"
