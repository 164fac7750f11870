#!/usr/bin/env bash
# The main job: installs what is missing, builds the native program and
# converts the bundled example SIMA file into a drawing under out/.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh --native
bash scripts/build.sh native

mkdir -p out
status=0
# The default drawing: group level 1 (points and parcels bound into groups),
# 2D lines, with the example's settings (areas shown).
build/native/src/kavrel convert examples/sample.sim -o out/sample.dxf \
  --settings examples/sample.ini || status=$?

echo
if [ "$status" -ne 0 ]; then
  echo "run.sh: the conversion failed (exit status $status)" >&2
  exit "$status"
fi
echo "Drawing:         out/sample.dxf"
echo "Error list:      out/sample.err"
echo "Warning list:    out/sample.war"
echo "Area table:      out/sample面計表.txt"
