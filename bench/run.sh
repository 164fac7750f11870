#!/usr/bin/env bash
# Converts a generated file of 1,000,000 points (or $1) and prints wall time,
# peak memory and the bytes read and written, for each drawing mode; then the
# same for a file with one D00 line of 2 MB.
set -euo pipefail
cd "$(dirname "$0")/.."
points=${1:-1000000}
bash scripts/install-deps.sh --native >/dev/null
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVREL_TESTS=OFF >/dev/null
cmake --build build/bench -j"$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/none.ini"  # no settings: the defaults
build/bench/bench/gen_sima "$points" "$work/big.sim"
in_bytes=$(stat -c %s "$work/big.sim")
for mode in "--group-level 0 --lines 2d" "--group-level 0 --lines 3d" "--group-level 1 --lines 2d" "--group-level 2 --lines 2d"; do
  rm -f "$work"/out*
  if ! /usr/bin/time -f '%e %M' -o "$work/time" build/bench/src/kavrel convert "$work/big.sim" \
      -o "$work/out.dxf" --settings "$work/none.ini" $mode >/dev/null 2>"$work/log"; then
    echo "$mode: run stopped: $(head -c 300 "$work/log")"
    continue
  fi
  read -r wall peak_kb <"$work/time"
  out_bytes=$(stat -c %s "$work/out.dxf")
  entities=$(grep -c -a -x $'  0\r' "$work/out.dxf" || true)
  awk -v m="$mode" -v w="$wall" -v k="$peak_kb" -v i="$in_bytes" -v o="$out_bytes" -v e="$entities" -v p="$points" 'BEGIN {
    printf "%-28s wall %6.2f s  peak %7.1f MB (%5.1f B/point over 32 MB)  in %d B  out %d B  %d entities  %.2f M entities/s\n",
      m, w, k / 1024, (k * 1024 - 32 * 1048576) / p, i, o, e, (w > 0 ? e / w / 1e6 : 0) }'
done
# A D00 line of 1,000,000 keys (2 MB): its header is split in one pass.
python3 -c "import sys; open(sys.argv[1], 'wb').write(b'A01,1,P1,0.0,0.0,0.0\r\nD00,1,' + b'k,' * 1000000 + b'1\r\nB01,1,P1\r\nD99\r\n')" \
  "$work/long-d00.sim"
rm -f "$work"/out*
/usr/bin/time -f '%e %M' -o "$work/time" build/bench/src/kavrel convert "$work/long-d00.sim" \
  -o "$work/out.dxf" --settings "$work/none.ini" --group-level 0 >/dev/null 2>"$work/log" || true
read -r wall peak_kb <"$work/time"
awk -v w="$wall" -v k="$peak_kb" 'BEGIN { printf "%-28s wall %6.2f s  peak %7.1f MB\n", "long D00 line (2 MB)", w, k / 1024 }'
