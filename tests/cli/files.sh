#!/usr/bin/env bash
# The files of a run against bad luck and a hostile folder: what reaches the
# disk before a file replaces an older one, a run that stops, links and special
# files named like an output, a disk that fills, signals, a run killed outright,
# two runs into one drawing, names that code page 932 spells twice, the
# longest names, and settings or inputs that cannot be files. Each case checks
# the exit status, the message, and the files of the folder.
# Usage: tests/cli/files.sh KAVREL   (KAVREL with SHEAD.HED and SFOOT.FOT beside it)
set -uo pipefail
kavrel=$(realpath "$1")
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
failed=0
fail() { echo "FAIL $case: $1" >&2; failed=1; }

sima=$'A01,1,P1,0.000,0.000,1.0\r\nA01,2,P2,10.000,0.000,2.0\r\nA01,3,P3,10.000,10.000,3.0\r\nD00,1,1-1,1\r\nB01,1,P1\r\nB01,2,P2\r\nB01,3,P3\r\nD99\r\nX99,unknown\r\n'
# Settings that show areas, so that every output has something to hold.
printf '[面積値]\r\n表示=1\r\n座標値丸め数=4\r\n面積値数=2\r\n[計算値]\r\n座標値丸め数=6\r\n' |
  iconv -f UTF-8 -t CP932 >"$work/area.ini"
table=$'out\xe9\x9d\xa2\xe8\xa8\x88\xe8\xa1\xa8.txt'  # out面計表.txt
outputs=(out.dxf out.err out.war out.gr1 out.gr2 "$table")

# fresh CASE: an empty folder $dir with in.sim, settings.ini and an older file
# in place of every output ("older <name>").
fresh() {
  case=$1
  dir=$work/$case
  mkdir -p "$dir"
  printf '%s' "$sima" >"$dir/in.sim"
  cp "$work/area.ini" "$dir/settings.ini"
  for f in "${outputs[@]}"; do printf 'older %s\r\n' "$f" >"$dir/$f"; done
  resnap
}
resnap() { snapshot >"$work/$case.before"; }  # again, once the case has added its own files
# The folder's names, and the bytes of its plain files (never a FIFO's).
snapshot() { (cd "$dir" && find . | sort && find . -type f -exec md5sum {} + | sort -k 2); }
# run ARGS...: runs kavrel in $dir; sets rc and err (UTF-8).
run() {
  rc=0
  (cd "$dir" && timeout 20 "$kavrel" convert "$@") >"$work/out" 2>"$work/err" || rc=$?
  err=$(cat "$work/err")
}
expect() {  # expect STATUS TEXT: the exit status and a text of stderr
  [ "$rc" -eq "$1" ] || fail "exit $rc, not $1 (stderr: $err)"
  [[ "$err" == *"$2"* ]] || fail "stderr lacks '$2': $err"
}
unchanged() {  # no file created, changed or removed in $dir
  snapshot >"$work/$case.after"
  diff -q "$work/$case.before" "$work/$case.after" >/dev/null ||
    fail "files changed: $(diff "$work/$case.before" "$work/$case.after" | tr '\n' ' ')"
}
older() {  # older NAME...: each still holds its older bytes
  for f in "$@"; do
    [ "$(cat "$dir/$f" 2>/dev/null)" = "older $f"$'\r' ] || fail "$f is not the older one: $(head -c 80 "$dir/$f" | tr '\r\n' '  ')"
  done
}
no_working_files() {  # nothing but the run's own names and the case's files
  local left
  left=$(cd "$dir" && ls -A | grep -E '\.tmp$|^~|\.lock$' | tr '\n' ' ')
  [ -z "$left" ] || fail "working files left: $left"
}
# A list is whole: every line "code,line,..." ended by CR LF, the lines in
# the order of the SIMA file's lines (a line written twice breaks it).
whole_list() {
  python3 - "$1" <<'PY' || fail "$(basename "$1") is not a whole list"
import re, sys
data = open(sys.argv[1], "rb").read()
if data.startswith(b"older "):
    sys.exit(0)
if data and not data.endswith(b"\r\n"):
    sys.exit(1)
last = 0
for line in data.split(b"\r\n")[:-1]:
    m = re.match(rb"(\d{4}),([1-9]\d*),", line)
    if not m or int(m.group(2)) < last:
        sys.exit(1)
    last = int(m.group(2))
PY
}
# big N FILE: a SIMA file of N points on a grid and a parcel over every
# other cell, large enough that a run lasts a while.
big() {
  python3 - "$1" "$2" <<'PY'
import sys
n, side = int(sys.argv[1]), 1
while side * side < n:
    side += 1
with open(sys.argv[2], "w", newline="") as f:
    w = f.write
    for i in range(n):
        w("A01,%d,P%d,%d.000,%d.000,1.0\r\n" % (i + 1, i + 1, i // side * 10, i % side * 10))
    k = 0
    for r in range(0, side - 1, 2):
        for c in range(0, side - 1, 2):
            a = r * side + c + 1
            if a + side + 1 > n:
                continue
            k += 1
            w("D00,%d,%d-1,1\r\n" % (k, k))
            for p in (a, a + 1, a + side + 1, a + side):
                w("B01,%d,P%d\r\n" % (p, p))
            w("D99\r\n")
PY
}
big 300000 "$work/big.sim"
# start ARGS...: starts kavrel in $dir in the background, with SIGINT, SIGHUP
# and SIGTERM as a terminal would give them (a script's background job
# ignores SIGINT); sets pid. Stops it (SIGSTOP) once its working files are
# there (its own names: a case's files named like working files do not count),
# so that the run is surely in the middle.
start() {
  (cd "$dir" && exec env --default-signal=INT,HUP,TERM "$kavrel" convert "$@") >"$work/out" 2>"$work/err" &
  pid=$!
  pids+=("$pid")
  local i
  for i in $(seq 1 3000); do
    if ls -A "$dir" | grep -qE '^~kv[0-9a-f]{16}-[0-9]+\.tmp$'; then
      kill -STOP "$pid"
      return
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  fail "the run made no working file"
}
finish() {  # waits for the run started; sets rc and err
  rc=0
  { wait "$pid"; } 2>/dev/null || rc=$?
  err=$(cat "$work/err")
}

# --- A written drawing survives a power cut: every file a run puts in place is
# on stable storage before its rename, and the folder after the renames.
fresh durable
if strace -f -qq -o /dev/null true 2>/dev/null; then
  (cd "$dir" && strace -f -qq -o "$work/trace" \
    -e trace=open,openat,creat,close,fsync,fdatasync,rename,renameat,renameat2,dup,dup2,dup3,fcntl \
    "$kavrel" convert in.sim -o out.dxf --settings settings.ini) >/dev/null 2>"$work/err" || fail "the run failed: $(cat "$work/err")"
  python3 - "$work/trace" "${outputs[@]}" <<'PY' || fail "$(cat "$work/trace.verdict")"
import re, sys
trace, outputs = sys.argv[1], set(sys.argv[2:])
fds, synced, pending = {}, set(), {}   # fd -> path; paths synced; pid -> unfinished call
renamed, problems, folder_synced_after = [], [], False
for raw in open(trace, encoding="utf-8", errors="replace"):
    pid, _, line = raw.rstrip("\n").partition(" ")
    line = line.strip()
    if line.endswith("<unfinished ...>"):
        pending[pid] = line[: -len("<unfinished ...>")]
        continue
    m = re.match(r"<\.\.\. \w+ resumed>(.*)", line)
    if m:
        line = pending.pop(pid, "") + m.group(1)
    call = re.match(r"(\w+)\((.*)\)\s+=\s+(-?\d+)", line)
    if not call:
        continue
    name, args, result = call.group(1), call.group(2), int(call.group(3))
    paths = [bytes(p, "latin-1").decode("unicode_escape").encode("latin-1").decode("utf-8", "replace")
             for p in re.findall(r'"((?:[^"\\]|\\.)*)"', args)]
    fd_args = re.findall(r"(?:^|, )(\d+)", args)
    if name in ("open", "openat", "creat") and result >= 0 and paths:
        fds[result] = paths[0]
    elif name in ("dup", "dup2", "dup3") and result >= 0 and fd_args:
        fds[result] = fds.get(int(fd_args[0]), "?")
    elif name == "fcntl" and "F_DUPFD" in args and result >= 0:
        fds[result] = fds.get(int(fd_args[0]), "?")
    elif name == "close":
        fds.pop(int(args.split(",")[0]), None)
    elif name in ("fsync", "fdatasync") and result == 0:
        path = fds.get(int(args.split(",")[0]), "?")
        synced.add(path)
        if renamed and path in (".", "./", ""):
            folder_synced_after = True
    elif name.startswith("rename") and result == 0 and len(paths) == 2:
        src, dst = paths
        if dst in outputs:
            if src not in synced:
                problems.append("%s was renamed to %s unflushed" % (src, dst))
            renamed.append(dst)
            folder_synced_after = False
missing = outputs - set(renamed)
if missing:
    problems.append("not put in place by a rename: " + ", ".join(sorted(missing)))
if renamed and not folder_synced_after:
    problems.append("the folder was not flushed after the last rename")
open(trace + ".verdict", "w").write("; ".join(problems))
sys.exit(1 if problems else 0)
PY
fi

# --- A run's files change together: a run stopped at a line (an arc radius
# that is no number) leaves the drawing, the area table and the group record
# files as they were; its lists, whole, explain the stop.
fresh stopped-at-a-line
printf '%sC01,0,abc\r\n' "$sima" >"$dir/in.sim"
run in.sim -o out.dxf --settings settings.ini
expect 1 "（in.sim 10行目）"
older out.dxf out.gr1 out.gr2 "$table"
[ "$(cut -d, -f1,2 "$dir/out.err")" = $'2007,9' ] ||
  fail "the error list does not explain the stop: $(iconv -f CP932 -t UTF-8 "$dir/out.err")"
[ -f "$dir/out.war" ] && [ ! -s "$dir/out.war" ] || fail "the warning list is not the stopped run's"
no_working_files

# The files for maps go with the drawing: kept by a stopped run, replaced by
# one that ends well.
csv=$'out\xe9\x9d\xa2\xe7\xa9\x8d.csv'  # out面積.csv
fresh maps-stopped-at-a-line
for f in out.geojson "$csv"; do printf 'older %s\r\n' "$f" >"$dir/$f"; done
printf '%sC01,0,abc\r\n' "$sima" >"$dir/in.sim"
run in.sim -o out.dxf --settings settings.ini --geojson --zone 9 --area-csv
expect 1 "（in.sim 10行目）"
older out.dxf out.geojson "$csv"
no_working_files
printf '%s' "$sima" >"$dir/in.sim"
run in.sim -o out.dxf --settings settings.ini --geojson --zone 9 --area-csv
expect 0 ""
grep -q '"FeatureCollection"' "$dir/out.geojson" || fail "out.geojson is not the new one"
grep -q '^key,name,kind' "$dir/$csv" || fail "$csv is not the new one"
no_working_files

# --- Nothing is written through a link or into a special file.
fresh links
printf 'victim\r\n' >"$dir/victim"
for f in out.err "$table" out.gr1; do rm "$dir/$f"; ln -s victim "$dir/$f"; done
ln "$dir/out.war" "$dir/kept.war"  # a hard link
run in.sim -o out.dxf --settings settings.ini
expect 0 ""
[ "$(cat "$dir/victim")" = $'victim\r' ] || fail "the file behind a link was written"
[ "$(cat "$dir/kept.war")" = $'older out.war\r' ] || fail "another name of the older list was emptied"
for f in out.err "$table" out.gr1 out.war; do
  [ -f "$dir/$f" ] && [ ! -L "$dir/$f" ] || fail "$f is not the run's own file"
done
grep -q '^2007,9,' "$dir/out.err" || fail "the new error list is not in place"
no_working_files

for f in out.err out.war out.gr2 "$table" out.dxf; do
  fresh "fifo-$f"
  rm "$dir/$f"
  mkfifo "$dir/$f"
  resnap
  run in.sim -o out.dxf --settings settings.ini
  expect 2 "は通常のファイルではないため、出力できません"
  unchanged
done
fresh device
rm "$dir/out.dxf"
if [ "$(id -u)" -eq 0 ] && mknod "$dir/out.dxf" c 1 3 2>/dev/null; then
  resnap
  run in.sim -o out.dxf --settings settings.ini
  [ -c "$dir/out.dxf" ] || fail "the device was replaced"
else
  resnap
  run in.sim -o /dev/null --settings settings.ini
  [ -c /dev/null ] || fail "/dev/null was replaced"
fi
expect 2 "は通常のファイルではないため、出力できません"
unchanged

# --- A disk that fills leaves no garbage: the older files stay whole, and a
# list that could not be written whole does not replace the older one.
fresh full-disk
python3 -c '
import sys
sys.stdout.write("".join("X99,%d,%s\r\n" % (i, "x" * 40) for i in range(40000)))
sys.stdout.write("A01,1,P1,0.000,0.000,1.0\r\n" * 20000)' >"$dir/in.sim"
resnap
rc=0
(cd "$dir" && trap '' XFSZ && ulimit -f 256 && "$kavrel" convert in.sim -o out.dxf --settings settings.ini) \
  >"$work/out" 2>"$work/err" || rc=$?
err=$(cat "$work/err")
expect 1 "に書き込めません"
older out.dxf out.gr1 out.gr2 "$table"
whole_list "$dir/out.err"
whole_list "$dir/out.war"
no_working_files

# --- Signals stop a run as any stop does: exit 1 with a message, its working
# files gone, the older files in place.
for signal in TERM INT HUP; do
  fresh "signal-$signal"
  cp "$work/big.sim" "$dir/in.sim"
  resnap
  start in.sim -o out.dxf --settings settings.ini
  kill -"$signal" "$pid"
  kill -CONT "$pid"
  finish
  expect 1 "中止の指示を受けたため、実行を中止しました"
  older out.dxf out.gr1 out.gr2 "$table"
  whole_list "$dir/out.err"
  no_working_files
done

# A run killed outright leaves its working files; the next run into the same
# drawing removes them, and only them: those of another drawing in the same
# folder and a user's files of similar names stay.
fresh killed
cp "$work/big.sim" "$dir/in.sim"
printf 'mine\r\n' >"$dir/~notes.tmp"
printf 'mine\r\n' >"$dir/out.dxf.part-1.tmp"
resnap
before=$(ls -A "$dir")
start in.sim -o out.dxf --settings settings.ini
kill -9 "$pid"
finish
ours=$(comm -13 <(echo "$before") <(ls -A "$dir"))
[ -n "$ours" ] || fail "the killed run left nothing to clean"
older "${outputs[@]}"
before=$(ls -A "$dir")
start in.sim -o other.dxf --settings settings.ini
kill -9 "$pid"
finish
others=$(comm -13 <(echo "$before") <(ls -A "$dir"))
run in.sim -o out.dxf --settings settings.ini
expect 0 ""
for f in $ours; do [ ! -e "$dir/$f" ] || fail "the killed run's $f was left"; done
for f in $others; do [ -e "$dir/$f" ] || fail "another drawing's $f was removed"; done
[ -e "$dir/~notes.tmp" ] && [ -e "$dir/out.dxf.part-1.tmp" ] || fail "a user's file was removed"

# --- One run per drawing at a time: a second run into a drawing that a run is
# writing is refused before it writes anything; the first ends well. A run
# into another drawing of the same folder goes on.
fresh two-runs
cp "$work/big.sim" "$dir/in.sim"
printf '%s' "$sima" >"$dir/small.sim"
resnap
start in.sim -o out.dxf --settings settings.ini
first=$pid
second_before=$(snapshot)
run small.sim -o out.dxf --settings settings.ini
expect 2 "out.dxf は別の実行が書いているため、実行できません"
[ "$(snapshot)" = "$second_before" ] || fail "the refused run changed files"
run small.sim -o other.dxf --settings settings.ini
expect 0 ""
pid=$first
kill -CONT "$pid"
finish
expect 0 ""
tail -c 9 "$dir/out.dxf" | grep -q EOF || fail "the first run's drawing is not whole"
no_working_files

# --- The name given is the name written: characters that code page 932 holds
# once but Unicode twice (〜 U+301C / ～ U+FF5E, − U+2212 / － U+FF0D), with a
# file of the other spelling beside.
for pair in '工区〜:工区～' '２−１:２－１'; do
  given=${pair%%:*} other=${pair#*:}
  fresh "name-$given"
  printf '%s' "$sima" >"$dir/$given.sim"
  for ext in dxf err war gr1 gr2; do printf 'another\r\n' >"$dir/$other.$ext"; done
  printf 'another\r\n' >"$dir/$other"$'\xe9\x9d\xa2\xe8\xa8\x88\xe8\xa1\xa8.txt'
  run "$given.sim" --settings settings.ini
  expect 0 ""
  for ext in dxf err war gr1 gr2; do
    [ -f "$dir/$given.$ext" ] || fail "no $given.$ext"
    [ "$(cat "$dir/$other.$ext")" = $'another\r' ] || fail "$other.$ext was written"
  done
  [ -f "$dir/$given"$'\xe9\x9d\xa2\xe8\xa8\x88\xe8\xa1\xa8.txt' ] || fail "no area table of $given"
  [ "$(cat "$work/out")" = "$given.dxf" ] || fail "the name printed is not the one given: $(cat "$work/out")"
  run "$given.sim" -o "図$given.dxf" --settings settings.ini
  expect 0 ""
  [ -f "$dir/図$given.dxf" ] || fail "no 図$given.dxf"
done

# --- Every legal name works: drawings of 240 to 255 bytes (the area table, whose
# name is longer, is not written when areas are not shown); with areas shown, a
# table that no name can hold refuses the run before it writes anything.
fresh long-names
: >"$dir/none.ini"
for n in 240 244 245 246 250 255; do
  name=$(printf 'a%.0s' $(seq 1 $((n - 4)))).dxf
  run in.sim -o "$name" --settings none.ini
  expect 0 ""
  [ -s "$dir/$name" ] || fail "no drawing of $n bytes"
  [ -f "$dir/${name%.dxf}.err" ] || fail "no error list of a drawing of $n bytes"
done
name=$(printf '\xe5\x9c\xb0%.0s' $(seq 1 83)).dxf  # 地 x 83: 253 bytes
run in.sim -o "$name" --settings none.ini
expect 0 ""
[ -s "$dir/$name" ] || fail "no drawing of 83 characters"
fresh long-name-with-areas
name=$(printf 'a%.0s' $(seq 1 246)).dxf
run in.sim -o "$name" --settings settings.ini
expect 2 "面計表.txt は名前が長すぎるため、出力できません"
unchanged

# --- Settings and inputs that cannot be files.
fresh huge-settings
head -c 2000000 /dev/zero | tr '\0' ';' >"$dir/huge.ini"
resnap
run in.sim -o out.dxf --settings huge.ini
expect 2 "huge.ini は大きすぎるため、設定ファイルとして読めません"
unchanged
for kind in fifo device; do
  fresh "settings-$kind"
  if [ $kind = fifo ]; then mkfifo "$dir/odd.ini"; else ln -s /dev/zero "$dir/odd.ini"; fi
  resnap
  run in.sim -o out.dxf --settings odd.ini
  expect 2 "odd.ini は通常のファイルではないため、読めません"
  unchanged
  fresh "sima-$kind"
  if [ $kind = fifo ]; then mkfifo "$dir/odd.sim"; else ln -s /dev/zero "$dir/odd.sim"; fi
  resnap
  rc=0
  (cd "$dir" && ulimit -v 1000000 && timeout 20 "$kavrel" convert odd.sim -o out.dxf --settings settings.ini) \
    >"$work/out" 2>"$work/err" || rc=$?
  err=$(cat "$work/err")
  expect 2 "odd.sim は通常のファイルではないため、読めません"
  unchanged
done
# A pipe reached through a link (standard input, another program's output) is
# read as it comes.
fresh sima-pipe
ln -s /dev/stdin "$dir/piped.sim"
rc=0
(cd "$dir" && printf '%s' "$sima" | timeout 20 "$kavrel" convert piped.sim -o out.dxf --settings settings.ini) \
  >"$work/out" 2>"$work/err" || rc=$?
err=$(cat "$work/err")
expect 0 ""
grep -q '^2007,9,' "$dir/out.err" || fail "the piped file was not read"
# A line without end (a pipe that never sends a line end) stops the run.
fresh endless-line
rc=0
(cd "$dir" && ulimit -v 1000000 && head -c 300000000 /dev/zero | timeout 60 "$kavrel" convert /dev/stdin \
  -o out.dxf --settings settings.ini) >"$work/out" 2>"$work/err" || rc=$?
err=$(cat "$work/err")
expect 1 "行が長すぎるため、読めません"
older out.dxf out.gr1 out.gr2 "$table"
no_working_files

# Numbers that no drawing can hold: refused naming the key.
ini_with() { printf '%s\r\n' "$@" | iconv -f UTF-8 -t CP932 >"$dir/odd.ini"; }
while IFS='|' read -r section key value; do
  fresh "number-$key-$value"
  ini_with "[$section]" "$key=$value"
  resnap
  run in.sim -o out.dxf --settings odd.ini
  expect 2 "「$section $key」"
  unchanged
done <<'CASES'
筆界点|サイズ|1e300
筆界点名|離れ|-2e9
Z値|サイズ|1000000001
地番|サイズ|1e10
変換元|回転角度|1e999
変換元|X|-1e400
変換先|Y|5e9
面積値|地番位置からのギャップ|2000000000
CASES

# "--" ends the options: a SIMA file whose name starts with "-".
fresh dash-name
printf '%s' "$sima" >"$dir/-x.sim"
run --settings settings.ini -- -x.sim
expect 0 ""
[ -s "$dir/-x.dxf" ] || fail "no -x.dxf"

[ "$failed" -eq 0 ] && echo "files: every case passed"
exit "$failed"
