#!/usr/bin/env bash
# The CAD link under Wine on a virtual display, against the stand-in CAD
# (fakecad.exe): first cadlink_probe.exe runs each operation of the link over
# the real window functions, then drive_cadlink.exe works Kavrel.exe's window
# (a run that hands the drawing over, and the two pick buttons; runs and picks
# while the stand-in is closed and started again). The stand-in logs every
# payload it receives; cadlink_check.py checks the logs and reports.
#
# Everything runs twice: under the C.UTF-8 locale, where Wine's ANSI code page
# is 1252, and under ja_JP.UTF-8, compiled by localedef into a temporary
# folder (LOCPATH), where it is 932. The stand-in logs the code page it sees.
#
# Usage: tests/wine/cadlink_test.sh [REPOSITORY_ROOT [PASS]]
#   PASS                   C or ja: that pass alone (ja: in the locale the caller set)
#   KAVREL_WIN_BUILD=DIR   the Windows build folder (default build/windows)
# Logs and reports go to $KAVREL_WIN_BUILD/cadlink_test/C/ and .../ja/.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
pass=${2:-}
build=${KAVREL_WIN_BUILD:-$root/build/windows}
fakecad=$build/tests/fakecad/fakecad.exe
probe=$build/tests/fakecad/cadlink_probe.exe
driver=$build/tests/fakecad/drive_cadlink.exe
kavrel=$build/src/Kavrel.exe
cli=$build/src/kavrel.exe
for f in "$fakecad" "$probe" "$driver" "$kavrel" "$cli"; do
  [ -f "$f" ] || { echo "cadlink_test: $f is missing: build the windows target first" >&2; exit 1; }
done

source "$root/scripts/wine-env.sh"
if [ -z "$pass" ]; then
  # Japanese file and layer names pass through Wine's command lines and file
  # names in UTF-8 in both passes.
  export LC_ALL=C.UTF-8
  wine_env_setup
  wine_start_display
  locales=$(mktemp -d "${TMPDIR:-/tmp}/kavrel-locale.XXXXXX")
  trap 'rm -rf "$locales"; wine_env_cleanup' EXIT
  rc=0
  bash "$0" "$root" C || rc=1
  if localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8"; then
    LOCPATH=$locales LC_ALL=ja_JP.UTF-8 bash "$0" "$root" ja || rc=1
  else
    echo "cadlink_test: FAIL localedef could not compile ja_JP.UTF-8 (Debian package locales)"
    rc=1
  fi
  exit $rc
fi
case "$pass" in
  C) export LC_ALL=C.UTF-8 acp=1252 ;;
  ja) acp=932 ;;
  *) echo "cadlink_test: unknown pass '$pass' (C or ja)" >&2; exit 2 ;;
esac
wine_env_setup
wine_start_display
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 || true

python=python3
/usr/bin/python3 -c 'import ezdxf' 2>/dev/null && python=/usr/bin/python3
check() { "$python" "$root/tests/wine/cadlink_check.py" "$@"; }

out=$build/cadlink_test/$pass
rm -rf "$out"
mkdir -p "$out/with blank"
failed=0
scenario() { echo; echo "cadlink_test [$pass]: $*"; }
fail() { echo "cadlink_test [$pass]: FAIL $*"; failed=$((failed + 1)); }
w() { winepath -w "$1"; }

# The stand-in CAD, started with a log; waits until its windows exist, and
# checks that it sees the pass's ANSI code page.
cad_pid=
start_cad() {  # start_cad NAME ARGS...
  local log=$out/$1.log
  shift
  wine "$fakecad" --log "$(w "$log")" --exit-after 240000 "$@" >/dev/null 2>&1 &
  cad_pid=$!
  for _ in $(seq 1 300); do
    if grep -q READY "$log" 2>/dev/null; then
      grep -qx "ACP $acp" "$log" || fail "the stand-in's ANSI code page: $(grep '^ACP' "$log"), want $acp"
      return 0
    fi
    sleep 0.1
  done
  fail "the stand-in CAD did not start"
  return 1
}
stop_cad() {
  if [ -n "$cad_pid" ]; then
    kill "$cad_pid" 2>/dev/null || true
    wait "$cad_pid" 2>/dev/null || true
    cad_pid=
  fi
}
trap 'stop_cad; wine_env_cleanup' EXIT

run_probe() {  # run_probe REPORT ARGS...
  local report=$out/$1.txt
  shift
  timeout 120 wine "$probe" "$@" | tr -d '\r' >"$report" || fail "cadlink_probe $* exited with $?"
  sed 's/^/    /' "$report"
}
run_driver() {  # run_driver REPORT STEPS...
  local report=$out/$1.txt
  shift
  (cd "$out" && timeout 300 wine "$driver" "$(w "$kavrel")" "$@") | tr -d '\r' >"$report" ||
    fail "drive_cadlink $* exited with $?"
  grep -v '^step' "$report" | sed 's/^/    /'
}
# The driver in the background, for steps "wait=NAME": driver_waits NAME
# returns when it waits there (the caller then creates $out/NAME), and
# driver_end collects it.
driver_pid=
start_driver() {  # start_driver REPORT STEPS...
  local report=$out/$1.txt
  shift
  (cd "$out" && timeout 300 wine "$driver" "$(w "$kavrel")" "$@" | stdbuf -oL tr -d '\r' >"$report") &
  driver_pid=$!
}
driver_waits() {  # driver_waits REPORT NAME
  for _ in $(seq 1 1200); do
    grep -qx "waiting"$'\t'"$2" "$out/$1.txt" 2>/dev/null && return 0
    kill -0 "$driver_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "drive_cadlink did not come to wait=$2"
  return 1
}
driver_end() {  # driver_end REPORT
  wait "$driver_pid" || fail "drive_cadlink exited with $?"
  driver_pid=
  grep -v '^step' "$out/$1.txt" | sed 's/^/    /'
}
nth_out_name() { awk -F '\t' -v n="$2" '$1 == "out_name" && ++k == n { print $2 }' "$out/$1.txt"; }
expect() {  # expect WHAT CHECK ARGS...: runs a check, counts a failure
  local what=$1
  shift
  check "$@" || fail "$what"
}

done_msg=正常に処理が終了しました
not_recognised=AutoCADが認識できません。DXFを直接読んでください

# A drawing to hand over, made by the command line from the bundled example.
drawing="$out/with blank/図面 1.dxf"
wine "$cli" convert "$(w "$root/examples/sample.sim")" -o "$(w "$drawing")" \
  --settings "$(w "$root/examples/sample.ini")" >/dev/null 2>&1 || fail "kavrel convert"
bad="$out/broken.dxf"
printf '  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nCIRCLE\r\n  8\r\n' >"$bad"

# ---- the link over the real window functions ------------------------------

scenario "hand-off, picks and clipboard against a Unicode stand-in (AutoCAD form)"
if start_cad probe_unicode --layers FUDE --lastpoint 12.345,67.89,0.0 --dist-angle 30; then
  run_probe p_find find
  expect "find" report "$out/p_find.txt" running=1 unicode=1 "input=コマンド: " history_pane=1 clipboard=kept
  run_probe p_handoff handoff "$(w "$drawing")"
  expect "hand-off outcome" report "$out/p_handoff.txt" outcome=Done "message=$done_msg" clipboard=kept
  expect "hand-off commands" handoff "$out/probe_unicode.log" "$(w "$drawing")" \
    "FTEN:0,0,255;FTENMEI:0,0,128;CHIBAN:0,255,0;ZCHI:0,255,0" "$drawing"
  run_probe p_origin origin
  expect "origin pick" report "$out/p_origin.txt" outcome=filled x=12.345 y=67.89 z=0.0 clipboard=kept
  run_probe p_rotation rotation survey
  expect "rotation pick" report "$out/p_rotation.txt" outcome=angle text=60.000000 clipboard=kept
  run_probe p_var_point variable LASTPOINT
  run_probe p_var_name variable DWGNAME
  expect "variable queries" report "$out/p_var_point.txt" value=8.6603,5.0000,0.0000 clipboard=kept
  expect "read-only variable" report "$out/p_var_name.txt" 'value="Drawing1.dwg"' clipboard=kept
  expect "payloads" payloads "$out/probe_unicode.log"
fi
stop_cad

scenario "the ANSI form with Japanese layer names (DraftSight form), mathematical axes"
if start_cad probe_ansi --product draftsight --ansi --input-first --lastpoint 10,20 --dist-angle 135; then
  run_probe p_ansi_handoff handoff "$(w "$drawing")" "点,点名,筆,地番,Z"
  expect "ANSI hand-off" report "$out/p_ansi_handoff.txt" outcome=Done "message=$done_msg"
  expect "ANSI hand-off commands" handoff "$out/probe_ansi.log" "$(w "$drawing")" \
    "点:0,0,255;点名:0,0,128;筆:0,255,0;地番:0,255,0;Z:0,255,0" "$drawing"
  grep -q 'unicode=1' "$out/probe_ansi.log" && fail "a Unicode payload to an ANSI window"
  run_probe p_ansi_origin origin
  expect "origin 10,20" report "$out/p_ansi_origin.txt" outcome=filled x=10 y=20 z=
  run_probe p_ansi_rotation rotation math
  expect "rotation, mathematical axes" report "$out/p_ansi_rotation.txt" outcome=angle text=135
  expect "payloads" payloads "$out/probe_ansi.log"
fi
stop_cad

scenario "a CAD that handles typed input after the nudge, with an old layer listing and a command left open"
if start_cad probe_late --late 40 --layers FUDE --old-listing FTEN,CHIBAN; then
  run_probe p_late_find find
  expect "the output pane is listed first" report "$out/p_late_find.txt" panes=MountTam,Headlands
  run_probe p_late_handoff handoff "$(w "$drawing")"
  expect "late hand-off" report "$out/p_late_handoff.txt" outcome=Done "message=$done_msg"
  # FTEN and CHIBAN only in the old listing: created all the same.
  expect "late hand-off commands" handoff "$out/probe_late.log" "$(w "$drawing")" \
    "FTEN:0,0,255;FTENMEI:0,0,128;CHIBAN:0,255,0;ZCHI:0,255,0" "$drawing"
  grep -q '^HANDLED-LATE' "$out/probe_late.log" || fail "the stand-in handled no input late"
  run_probe p_line1 type "LINE "
  run_probe p_late_origin origin
  expect "origin pick with a command open" report "$out/p_late_origin.txt" outcome=filled x=12.345 y=67.89 z=0.0
  run_probe p_line2 type "LINE "
  run_probe p_late_rotation rotation survey
  expect "rotation pick with a command open" report "$out/p_late_rotation.txt" outcome=angle text=60.000000
  expect "pick commands" after_handoff "$out/probe_late.log" \
    "LINE " "^CID " "'SETVAR LASTPOINT<CR>" "^C" "LINE " "^CDIST "
  grep -q '^LINE-INPUT' "$out/probe_late.log" && fail "the open command took a pick's input"
  expect "payloads" payloads "$out/probe_late.log"
fi
stop_cad

scenario "cancelled picks, a malformed drawing, a path too long for the channel"
if start_cad probe_cancel --cancel-picks; then
  run_probe p_cancel_origin origin
  expect "cancelled origin" report "$out/p_cancel_origin.txt" outcome=nothing clipboard=kept
  run_probe p_cancel_rotation rotation survey
  expect "cancelled rotation" report "$out/p_cancel_rotation.txt" outcome=nothing
  run_probe p_bad handoff "$(w "$bad")"
  grep -q '^INSERT-FAILED' "$out/probe_cancel.log" || fail "the stand-in read a malformed drawing without complaint"
  before=$(grep -c '^COPYDATA' "$out/probe_cancel.log")
  long="C:\\$(printf 'd%.0s' $(seq 1 222)).dxf"  # 229 characters
  run_probe p_long handoff "$long"
  expect "too long" report "$out/p_long.txt" outcome=TooLong \
    "message=出力ファイル名または画層名が長すぎるため、AutoCADへ渡せません。DXFを直接読んでください"
  [ "$(grep -c '^COPYDATA' "$out/probe_cancel.log")" = "$before" ] || fail "a payload sent for a path too long"
fi
stop_cad

scenario "a CAD whose input pane shows nothing, and no CAD at all"
if start_cad probe_blank --blank-input; then
  run_probe p_blank handoff "$(w "$drawing")"
  expect "not recognised" report "$out/p_blank.txt" outcome=NotRecognised "message=$not_recognised"
  run_probe p_blank_origin origin
  expect "blank origin" report "$out/p_blank_origin.txt" outcome=nothing
  expect "nothing sent" nothing "$out/probe_blank.log"
fi
stop_cad
run_probe p_none handoff "$(w "$drawing")"
expect "no CAD" report "$out/p_none.txt" outcome=NoCad '!message=正常に処理が終了しました'
grep -q '^message' "$out/p_none.txt" && fail "a message with no CAD"

# ---- Kavrel.exe's window ---------------------------------------------------

scenario "Kavrel.exe: a run hands the drawing over; 図上取得 and 回転角度取得"
if start_cad kavrel --layers 筆 --lastpoint 12.345,67.89,0.0 --dist-angle 30; then
  run_driver k_run "sima=$(w "$root/examples/sample.sim")" run origin=30 rotation=30
  expect "run and picks" report "$out/k_run.txt" "message+=$done_msg" "status=終 了" \
    x=12.345 y=67.89 z=0.0 angle=60.000000
  out_name=$(awk -F '\t' '$1 == "out_name" { print $2 }' "$out/k_run.txt")
  if [ -n "$out_name" ]; then
    expect "Kavrel.exe hand-off commands" handoff "$out/kavrel.log" "$out_name" \
      "筆界点:0,0,255;筆界点名:0,0,128;地番:0,255,0;Z値:0,255,0" "$(winepath -u "$out_name")"
  else
    fail "no output name"
  fi
  expect "pick commands" after_handoff "$out/kavrel.log" "^CID " "'SETVAR LASTPOINT<CR>" "^C" "^CDIST "
  expect "payloads" payloads "$out/kavrel.log"
fi
stop_cad

scenario "Kavrel.exe stays open while the stand-in is closed and started again (late input, an old listing, a command open at each pick)"
kavrel_layers="筆界点:0,0,255;筆界点名:0,0,128;地番:0,255,0;Z値:0,255,0"
if start_cad k_first --layers 筆 --late 40; then
  start_driver k_restart "sima=$(w "$root/examples/sample.sim")" run wait=restarted run \
    wait=open1 origin=30 wait=open2 rotation=30
  if driver_waits k_restart restarted; then
    stop_cad
    start_cad k_second --layers 筆 --late 40 --old-listing 筆界点,地番
    touch "$out/restarted"
  fi
  for open in open1 open2; do
    if driver_waits k_restart $open; then
      run_probe k_$open type "LINE "
      touch "$out/$open"
    fi
  done
  driver_end k_restart
  expect "runs and picks across the restart" report "$out/k_restart.txt" "status=終 了" message_boxes=2 \
    "message=$done_msg" x=12.345 y=67.89 z=0.0 angle=60.000000
  first_name=$(nth_out_name k_restart 1)
  second_name=$(nth_out_name k_restart 2)
  if [ -n "$first_name" ] && [ -n "$second_name" ]; then
    expect "hand-off before the restart" handoff "$out/k_first.log" "$first_name" "$kavrel_layers" \
      "$(winepath -u "$first_name")"
    expect "hand-off after the restart" handoff "$out/k_second.log" "$second_name" "$kavrel_layers" \
      "$(winepath -u "$second_name")"
  else
    fail "no output names"
  fi
  expect "picks after the restart" after_handoff "$out/k_second.log" \
    "LINE " "^CID " "'SETVAR LASTPOINT<CR>" "^C" "LINE " "^CDIST "
  grep -q '^LINE-INPUT' "$out/k_second.log" && fail "the open command took a pick's input"
  expect "payloads" payloads "$out/k_first.log"
  expect "payloads" payloads "$out/k_second.log"
fi
stop_cad

scenario "Kavrel.exe: a CAD whose input pane shows nothing"
if start_cad kavrel_blank --blank-input; then
  run_driver k_blank "sima=$(w "$root/examples/sample.sim")" run
  expect "not recognised" report "$out/k_blank.txt" "message+=$not_recognised" "status=終 了" \
    "!message=$done_msg"
  expect "nothing sent" nothing "$out/kavrel_blank.log"
fi
stop_cad

scenario "Kavrel.exe: no CAD"
run_driver k_none "sima=$(w "$root/examples/sample.sim")" run origin=3 rotation=3
expect "no CAD" report "$out/k_none.txt" "status=終 了" "!message=$done_msg" "!message=$not_recognised" \
  x=old y=old z=old angle=old

echo
if [ "$failed" -ne 0 ]; then
  echo "cadlink_test [$pass]: $failed checks failed; logs and reports in $out"
  exit 1
fi
echo "cadlink_test [$pass]: passed"
