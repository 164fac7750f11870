#!/usr/bin/env bash
# The benchmark: converts generated SIMA files with everything drawn (names,
# heights, parcel lines, lot numbers) at group levels 0, 1 and 2, in 2D and 3D,
# with the area table off and on, and runs the ezdxf R12 writer script
# (bench/ezdxf_r12.py) on the same file in the same run. Prints one Markdown
# table per file on stdout, progress on stderr; then one line for a file with
# a single D00 line of 2 MB (1,000,000 keys), whose header is split in one pass.
#   bench/run.sh [POINTS[:PARCELS] | surveyor:POINTS ...]
# Default: 100000:25000, 1000000 (its parcels: a tenth of the points) and
# surveyor:100000, a file like a surveyor's (bench/gen_sima.cpp: Japanese point
# names, coordinates and heights to random millimetres, a parcel of four
# vertices over every cell of the grid, every fifth side an arc).
# REPEAT=n (default 3) runs every measurement n times, round by round, and
# keeps the best wall time, the best processor time (user and system: a check
# on a busy machine) and the largest peak memory. Ratios and entities per
# second come from the wall time.
# Any run that stops, or a drawing that lacks what the mode draws (the same
# entities as the ezdxf script, plus area texts with the area table on), ends
# the benchmark with status 1.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
files=("$@")
[ ${#files[@]} -eq 0 ] && files=(100000:25000 1000000 surveyor:100000)
repeat=${REPEAT:-3}

fail() {
  echo "bench/run.sh: $*" >&2
  exit 1
}
for size in "${files[@]}"; do
  [[ "$size" =~ ^([0-9]+(:[0-9]+)?|surveyor:[0-9]+)$ ]] ||
    fail "bad file size '$size' (POINTS, POINTS:PARCELS or surveyor:POINTS)"
done
[[ "$repeat" =~ ^[1-9][0-9]*$ ]] || fail "bad REPEAT '$repeat'"

bash scripts/install-deps.sh --native >/dev/null
/usr/bin/python3 -c 'import ezdxf.addons.r12writer' 2>/dev/null ||
  fail "ezdxf is missing: install Debian's python3-ezdxf (bash scripts/install-deps.sh --all)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! { cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVREL_TESTS=OFF &&
       cmake --build build/bench -j"$(nproc)"; } >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log" >&2
  fail "the release build failed"
fi
bin=build/bench

# The settings: everything drawn, and the area table with every rounding
# choice made (coordinates at 3 decimals, calculation at 6, areas at 2).
write_settings() {  # AREA_SHOWN OUT.ini
  iconv -f UTF-8 -t CP932 >"$2" <<EOF
[筆界点]
有無=1
サイズ=0.5
画層名=筆界点
[筆界点名]
有無=1
形状１=0
形状２=2
サイズ=1.2
離れ=1.0
スタイル=Standard
画層名=筆界点名
[筆界]
有無=1
画層名=筆
[地番]
有無=1
サイズ=2.0
スタイル=Standard
画層名=地番
[Z値]
有無=1
形状１=1
形状２=4
サイズ=1.5
離れ=1.0
スタイル=Standard
画層名=Z値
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
EOF
}
write_settings 0 "$work/off.ini"
write_settings 1 "$work/on.ini"

# Modes as "GROUP_LEVEL LINES AREA"; the first two are the plain runs.
modes=()
for area in off on; do
  for group in 0 1 2; do
    for lines in 2d 3d; do modes+=("$group $lines $area"); done
  done
done

# run_job NAME COMMAND...: one measured run; appends "NAME WALL PEAK_KB CPU" to
# $work/times. A run that stops ends the benchmark with its messages.
run_job() {
  local name=$1
  shift
  rm -f "$work"/out*
  local status=0
  "$bin/bench/measure" "$work/time" "$@" >"$work/log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "bench/run.sh: $name stopped (status $status):" >&2
    head -c 2000 "$work/log" >&2
    echo >&2
    exit 1
  fi
  echo "$name $(cat "$work/time")" >>"$work/times"
}

# check_kavrel NAME AREA: after a conversion, records the entities drawn and
# the drawing's size, and checks that the run wrote what its mode asks for:
# with the area table off, the entities the ezdxf script writes ($ezdxf_entities).
check_kavrel() {
  local name=$1 area=$2 table entities
  [ -s "$work/out.dxf" ] || fail "$name wrote no drawing"
  table=$(find "$work" -maxdepth 1 -name 'out*.txt' | head -n 1)
  if [ "$area" = on ] && [ ! -s "$table" ]; then fail "$name wrote no area table"; fi
  [ ! -s "$work/out.err" ] || fail "$name wrote errors: $(head -c 300 "$work/out.err" | iconv -c -f CP932 -t UTF-8)"
  entities=$("$bin/bench/count_entities" "$work/out.dxf")
  if [ "$area" = off ] && [ "$entities" != "$ezdxf_entities" ]; then
    fail "$name drew $entities entities, the ezdxf script $ezdxf_entities"
  fi
  echo "$name $entities $(stat -c %s "$work/out.dxf")" >>"$work/counts"
}

for size in "${files[@]}"; do
  kind=grid
  if [[ "$size" == surveyor:* ]]; then
    kind=surveyor
    points=${size#surveyor:}
    gen=(--surveyor "$points" "$work/big.sim")
  else
    points=${size%%:*}
    gen=("$points" "$work/big.sim")
    [[ "$size" == *:* ]] && gen+=("${size#*:}")
  fi
  sima="$work/big.sim"
  "$bin/bench/gen_sima" "${gen[@]}" 2>"$work/gen" || fail "gen_sima ${gen[*]} failed"
  read -r _ _ blocks _ <"$work/gen"
  sima_bytes=$(stat -c %s "$sima")
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  : >"$work/times"
  : >"$work/counts"
  for ((round = 1; round <= repeat; ++round)); do
    echo "$points points: round $round of $repeat" >&2
    run_job ezdxf /usr/bin/python3 bench/ezdxf_r12.py "$sima" "$work/out.dxf"
    if [ "$round" -eq 1 ]; then
      said=$(awk '{ print $1; exit }' "$work/log")
      ezdxf_entities=$("$bin/bench/count_entities" "$work/out.dxf")
      [ "$said" = "$ezdxf_entities" ] || fail "the ezdxf script says $said entities, its drawing holds $ezdxf_entities"
      echo "ezdxf $ezdxf_entities $(stat -c %s "$work/out.dxf")" >>"$work/counts"
    fi
    for mode in "${modes[@]}"; do
      read -r group lines area <<<"$mode"
      name="g$group-$lines-$area"
      run_job "$name" "$bin/src/kavrel" convert "$sima" -o "$work/out.dxf" --settings "$work/$area.ini" \
        --group-level "$group" --lines "$lines"
      if [ "$round" -eq 1 ]; then check_kavrel "$name" "$area"; fi
    done
  done
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)

  # The area texts are the only entities the area table adds to a drawing.
  awk '{ n[$1] = $2 } END {
    for (k in n) if (k ~ /-on$/) { off = k; sub(/-on$/, "-off", off); if (n[k] <= n[off]) { print k; exit 1 } } }' \
    "$work/counts" >"$work/bad" || fail "$(cat "$work/bad") drew no area texts"

  echo
  awk -v points="$points" -v blocks="$blocks" -v sima="$sima_bytes" -v repeat="$repeat" -v kind="$kind" \
      -v before="$load_before" -v after="$load_after" -v cores="$(nproc)" \
      -v model="$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)" '
    function thousands(n,   s) {
      s = sprintf("%d", n)
      while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s)
      return s
    }
    function label(k,   p) {
      if (k == "ezdxf") return "ezdxf R12 writer script"
      split(k, p, "-")
      return sprintf("group level %s %s", substr(p[1], 2), toupper(p[2]))
    }
    FILENAME ~ /counts$/ { entities[$1] = $2; dxf[$1] = $3; next }
    {
      if (!($1 in wall) || $2 < wall[$1]) wall[$1] = $2
      if ($3 > peak[$1]) peak[$1] = $3
      if (!($1 in cpu) || $4 < cpu[$1]) cpu[$1] = $4
      if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 }
    }
    END {
      printf "#### %s%s points, %s parcels (%.1f MB of SIMA), best of %d runs\n\n", kind == "surveyor" ? "A surveyor'"'"'s file: " : "",
        thousands(points), thousands(blocks), sima / 1e6, repeat
      print "| run | area table | wall s | CPU s | M entities/s | × faster than ezdxf | × the plain run | peak MB | B/point over 32 MB | entities | DXF MB |"
      print "|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|"
      for (i = 1; i <= n; ++i) {
        k = order[i]
        split(k, p, "-")
        plain = "g0-" p[2] "-off"
        over = (peak[k] * 1024 - 32 * 1048576) / points
        rate = entities[k] / wall[k] / 1e6
        fast = wall["ezdxf"] / wall[k]
        slow = k == "ezdxf" ? "" : sprintf("%.2f", wall[k] / wall[plain])
        printf "| %s | %s | %.2f | %.2f | %.2f | %.1f | %s | %.0f | %s | %s | %.1f |\n", label(k),
          k == "ezdxf" ? "" : p[3], wall[k], cpu[k], rate, fast, slow, peak[k] / 1024,
          over < 0 ? "under 32 MB" : sprintf("%.0f", over), thousands(entities[k]), dxf[k] / 1e6
        if (k == "ezdxf") continue
        short = sprintf("%s area %s", label(k), p[3])
        if (fast < 8) offEzdxf = offEzdxf sprintf("%s%s (%.1f×)", offEzdxf == "" ? "" : "; ", short, fast)
        if (wall[k] / wall[plain] > 1.5) offPlain = offPlain sprintf("%s%s (%.2f×)", offPlain == "" ? "" : "; ", short, wall[k] / wall[plain])
        if (points >= 1000000 && over >= 200) offMemory = offMemory sprintf("%s%s (%.0f)", offMemory == "" ? "" : "; ", short, over)
      }
      printf "\nThe plain run: group level 0, area table off, same lines. %d cores (%s), load average %s before and %s after.\n", cores, model, before, after
      if (offEzdxf offPlain offMemory == "") { print "\nEvery run meets the goals."; exit }
      print "\nOff the goals:"
      if (offEzdxf != "") print "- less than 8× faster than the ezdxf script: " offEzdxf
      if (offPlain != "") print "- more than 1.5× the time of the plain run: " offPlain
      if (offMemory != "") print "- 200 bytes per point over 32 MB or more: " offMemory
    }' "$work/counts" "$work/times"
done

# A D00 line of 1,000,000 keys (2 MB): its header is split in one pass.
/usr/bin/python3 -c "import sys; open(sys.argv[1], 'wb').write(b'A01,1,P1,0.0,0.0,0.0\r\nD00,1,' + b'k,' * 1000000 + b'1\r\nB01,1,P1\r\nD99\r\n')" \
  "$work/long-d00.sim"
: >"$work/none.ini"  # no settings: the defaults
: >"$work/times"
for ((round = 1; round <= repeat; ++round)); do
  run_job long-d00 "$bin/src/kavrel" convert "$work/long-d00.sim" -o "$work/out.dxf" --settings "$work/none.ini" \
    --group-level 0
done
echo
awk -v repeat="$repeat" '
  NR == 1 || $2 < wall { wall = $2 }
  NR == 1 || $4 < cpu { cpu = $4 }
  $3 > peak { peak = $3 }
  END {
    printf "One D00 line of 2 MB (1,000,000 keys), best of %d runs: wall %.2f s, CPU %.2f s, peak %.0f MB.\n",
      repeat, wall, cpu, peak / 1024
  }' "$work/times"

# --- The files for maps: the GeoJSON rows and the script a user would
# otherwise write, on a file of their own, in a table of their own
# (bench/maps.sh; docs/benchmark.md).
REPEAT=$repeat bash bench/maps.sh "$bin"
