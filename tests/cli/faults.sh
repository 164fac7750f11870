#!/usr/bin/env bash
# The command line against a careless user and a hostile system: outputs that
# would overwrite the inputs or one another, an existing folder or a
# read-only drawing as output, a missing input or settings file, a folder the
# user cannot write, a full disk (a file size limit), memory that runs out (an
# address space limit), file names that code page 932 spells several ways,
# and a program folder whose name code page 932 cannot hold. Each case checks
# the exit status, the message, and that no file was created or changed.
# Usage: tests/cli/faults.sh KAVREL   (KAVREL with SHEAD.HED and SFOOT.FOT beside it)
set -uo pipefail
kavrel=$(realpath "$1")
bin=$(dirname "$kavrel")
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
failed=0
fail() { echo "FAIL $case: $1" >&2; failed=1; }

sima=$'A01,1,P1,0.000,0.000,1.0\r\nA01,2,P2,10.000,0.000,2.0\r\nA01,3,P3,10.000,10.000,3.0\r\nD00,1,1-1,1\r\nB01,1,P1\r\nB01,2,P2\r\nB01,3,P3\r\nD99\r\n'

# fresh: an empty folder $dir holding in.sim, settings.ini and an older drawing.
fresh() {
  case=$1
  dir=$work/$case
  mkdir -p "$dir"
  printf '%s' "$sima" >"$dir/in.sim"
  printf '[x]\r\n' >"$dir/settings.ini"
  printf 'older\r\n' >"$dir/out.dxf"
  (cd "$dir" && find . | sort && md5sum ./*) >"$work/$case.before" 2>/dev/null
}
# run ARGS...: runs kavrel in $dir; sets rc, out and err (UTF-8).
run() {
  rc=0
  (cd "$dir" && "$kavrel" convert "$@") >"$work/out" 2>"$work/err" || rc=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}
expect() {  # expect STATUS TEXT: the exit status and a text of stderr
  [ "$rc" -eq "$1" ] || fail "exit $rc, not $1 (stderr: $err)"
  [[ "$err" == *"$2"* ]] || fail "stderr lacks '$2': $err"
}
unchanged() {  # no file created, changed or removed in $dir
  (cd "$dir" && find . | sort && md5sum ./*) >"$work/$case.after" 2>/dev/null
  diff -q "$work/$case.before" "$work/$case.after" >/dev/null ||
    fail "files changed: $(diff "$work/$case.before" "$work/$case.after" | tr '\n' ' ')"
}

# Outputs that are an input, or one another: refused (2) before anything is written.
fresh output-is-sima; run in.sim -o in.sim --settings settings.ini
expect 2 "in.sim と in.sim が同じファイルになるため、実行できません"; unchanged
fresh output-is-settings; run in.sim -o settings.ini --settings settings.ini
expect 2 "が同じファイルになるため、実行できません"; unchanged
fresh output-is-sima-by-link; ln -s in.sim "$dir/link.dxf"; fresh output-is-sima-by-link
run in.sim -o link.dxf --settings settings.ini
expect 2 "が同じファイルになるため、実行できません"; unchanged
fresh drawing-is-error-list; run in.sim -o e.err --settings settings.ini
expect 2 "e.err と e.err が同じファイルになるため、実行できません"; unchanged
fresh list-is-sima; cp "$dir/in.sim" "$dir/d.sim"; fresh list-is-sima
run d.sim -o d.war --settings settings.ini
expect 2 "が同じファイルになるため、実行できません"; unchanged
# An output name that is an existing folder.
fresh output-is-folder; mkdir "$dir/outdir"; fresh output-is-folder
run in.sim -o outdir --settings settings.ini
expect 2 "outdir はフォルダのため、出力できません"; unchanged
# An older drawing marked read-only is not replaced.
fresh read-only-drawing; chmod 444 "$dir/out.dxf"; fresh read-only-drawing
run in.sim -o out.dxf --settings settings.ini
expect 2 "out.dxf は読み取り専用のため、上書きできません"; unchanged

# A missing SIMA file: named with the reason, in Japanese, nothing created.
fresh missing-sima; run none.sim -o out.dxf --settings settings.ini
expect 1 "none.sim を開けません (ファイルまたはフォルダが見つかりません)"; unchanged
# A settings file named but missing: a usage error.
fresh missing-settings; run in.sim -o out.dxf --settings none.ini
expect 2 "none.ini を開けません"; unchanged

# A folder the user cannot write: stopped, nothing left. Run as "nobody" when
# root (root writes anywhere).
fresh read-only-folder; chmod 555 "$dir"
as_user=()
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
rc=0
(cd "$dir" && "${as_user[@]}" "$kavrel" convert in.sim -o new.dxf --settings settings.ini) >"$work/out" 2>"$work/err" || rc=$?
err=$(cat "$work/err")
expect 1 "を作成できません (アクセスが拒否されました)"; unchanged
chmod 755 "$dir"

# A full disk, as a limit of the file size (a write past it fails with
# EFBIG): the older drawing stays, no working file is left.
fresh full-disk
python3 -c '
import sys
lines = ["A01,%d,P%d,%d.000,0.000,1.0" % (i, i, i) for i in range(1, 20001)]
sys.stdout.write("\r\n".join(lines) + "\r\n")' >"$dir/big.sim"
fresh full-disk
rc=0
(cd "$dir" && trap '' XFSZ && ulimit -f 512 && "$kavrel" convert big.sim -o out.dxf --settings settings.ini) \
  >"$work/out" 2>"$work/err" || rc=$?
err=$(cat "$work/err")
expect 1 "に書き込めません"
[ "$(cat "$dir/out.dxf")" = $'older\r' ] || fail "the older drawing changed"
ls "$dir" | grep -q '\.tmp$' && fail "a working file was left: $(ls "$dir")"

# A disk that fills while the footer and its groups are written at their place
# in the drawing, past the limit, and the drawing's copy of the entities runs
# past it too: the run stops naming the drawing, and the older drawing stays.
fresh full-disk-footer
python3 -c '
import sys
lines = ["A01,%d,P%d,%d.000,0.000,1.0" % (i, i, i) for i in range(1, 2001)]
lines += ["D00,1,1-1,1"] + ["B01,%d,P%d" % (i, i) for i in range(1, 200)] + ["D99"]
sys.stdout.write("\r\n".join(lines) + "\r\n")' >"$dir/groups.sim"
run groups.sim -o whole.dxf --settings settings.ini --group-level 2
expect 0 ""
# The limit: the drawing up to its entities' end, less a part of a KB (the
# body holds the entities without the header, so they still fit in it).
limit=$(python3 -c '
import sys
d = open(sys.argv[1], "rb").read()
print(d.index(b"ENDSEC", d.index(b"ENTITIES")) // 1024)' "$dir/whole.dxf")
rm -f "$dir"/whole*
fresh full-disk-footer
rc=0
(cd "$dir" && trap '' XFSZ && ulimit -f "$limit" &&
  "$kavrel" convert groups.sim -o out.dxf --settings settings.ini --group-level 2) >"$work/out" 2>"$work/err" || rc=$?
err=$(cat "$work/err")
expect 1 "out.dxf に書き込めません"
[ "$(cat "$dir/out.dxf")" = $'older\r' ] || fail "the older drawing changed"
ls "$dir" | grep -q '\.tmp$' && fail "a working file was left: $(ls "$dir")"

# An area table that cannot be written (a disk that fills, as a limit of the
# file size, while only the table is that large): the stop names the line of
# the parcel whose section was the first that could not be written, though
# the table is written behind the reading. The table goes out in blocks of
# 64 KB; the first block that passes the limit fails, and the section of its
# first line not written is the one named, at line 4 * PARCELS + 6 * SECTION
# (the section's D99). With 5,000 parcels it is found while the reading goes
# on; with 700 the sections are all handed over at the end of the reading and
# written while the drawing is put together; 100 parcels are too few for a
# thread of their own. Only the lot numbers are drawn (group level 0), so that
# the drawing stays below the limit.
printf '[面積値]\r\n表示=1\r\n座標値丸め数=4\r\n面積値数=2\r\n[計算値]\r\n座標値丸め数=6\r\n[筆界点]\r\n有無=0\r\n[筆界点名]\r\n有無=0\r\n[Z値]\r\n有無=0\r\n[筆界]\r\n有無=0\r\n' |
  iconv -f UTF-8 -t CP932 >"$work/area.ini"
parcels_sim() {  # parcels_sim PARCELS FILE
  python3 -c '
import sys
parcels = int(sys.argv[1])
out = open(sys.argv[2], "w", newline="")
for p in range(parcels):
    for k, (x, y) in enumerate([(0, 0), (10, 0), (10, 10), (0, 10)]):
        n = 4 * p + k + 1
        out.write("A01,%d,K%d,%d.000,%d.000,1.0\r\n" % (n, n, x + 20 * p, y))
for p in range(parcels):
    out.write("D00,%d,%d-1,1\r\n" % (p + 1, p + 1))
    for k in range(4):
        out.write("B01,%d,K%d\r\n" % (4 * p + k + 1, 4 * p + k + 1))
    out.write("D99\r\n")' "$1" "$2"
}
# failing_line TABLE LIMIT PARCELS: the line named when the table of a run
# without limit cannot be written past LIMIT bytes.
failing_line() {
  python3 - "$@" <<'PY'
import sys
table, limit, parcels = open(sys.argv[1], "rb").read(), int(sys.argv[2]), int(sys.argv[3])
head = "地番   [ ".encode("cp932")
written = buffered = section = 0
for line in table.split(b"\r\n")[:-1]:
    if line.startswith(head):
        section += 1
    if buffered + len(line) + 2 > 65536:
        if written + buffered > limit:
            break
        written, buffered = written + buffered, 0
    buffered += len(line) + 2
print(4 * parcels + 6 * section)
PY
}
for case_limit in 5000:640 700:640 100:63; do
  parcels=${case_limit%%:*} limit=${case_limit#*:}
  fresh "area-table-full-$parcels"
  parcels_sim "$parcels" "$dir/parcels.sim"
  cp "$work/area.ini" "$dir/area.ini"
  run parcels.sim -o whole.dxf --settings area.ini --group-level 0
  expect 0 ""
  line=$(failing_line "$dir/whole面計表.txt" $((limit * 1024)) "$parcels")
  rm -f "$dir"/whole*
  fresh "area-table-full-$parcels"
  rc=0
  (cd "$dir" && trap '' XFSZ && ulimit -f "$limit" &&
    "$kavrel" convert parcels.sim -o out.dxf --settings area.ini --group-level 0) >"$work/out" 2>"$work/err" || rc=$?
  err=$(cat "$work/err")
  expect 1 "out面計表.txt に書き込めません"
  [[ "$err" == *"（parcels.sim ${line}行目）"* ]] || fail "the stop names another line than $line: $err"
  [ "$(cat "$dir/out.dxf")" = $'older\r' ] || fail "the older drawing changed"
  ls -A "$dir" | grep -qE '\.tmp$|^~' && fail "a working file was left: $(ls "$dir")"
done
# The same table while the drawing cannot be put together either (the limit
# lies between the entities and the drawing, whose header comes first): the
# table's section stopped the run first, at its line, though it is found only
# once the drawing has failed.
fresh area-table-full-and-drawing
cp "$work/area-table-full-700/parcels.sim" "$work/area.ini" "$dir/"
run parcels.sim -o whole.dxf --settings area.ini --group-level 1
expect 0 ""
limit=$(python3 -c '
import sys
d = open(sys.argv[1], "rb").read()
print(d.index(b"ENDSEC", d.index(b"ENTITIES")) // 1024)' "$dir/whole.dxf")
line=$(failing_line "$dir/whole面計表.txt" $((limit * 1024)) 700)
rm -f "$dir"/whole*
fresh area-table-full-and-drawing
rc=0
(cd "$dir" && trap '' XFSZ && ulimit -f "$limit" &&
  "$kavrel" convert parcels.sim -o out.dxf --settings area.ini --group-level 1) >"$work/out" 2>"$work/err" || rc=$?
err=$(cat "$work/err")
expect 1 "out面計表.txt に書き込めません"
[[ "$err" == *"（parcels.sim ${line}行目）"* ]] || fail "the stop names another line than $line: $err"
[ "$(cat "$dir/out.dxf")" = $'older\r' ] || fail "the older drawing changed"
ls -A "$dir" | grep -qE '\.tmp$|^~' && fail "a working file was left: $(ls "$dir")"

# Memory that runs out (a parcel of millions of vertices under an address
# space limit): stopped with a message, the older drawing intact, no working
# file left; never an abort.
fresh out-of-memory
python3 -c '
import sys
out = sys.stdout
out.write("A01,1,P1,0.000,0.000,1.0\r\nA01,2,P2,10.000,0.000,2.0\r\nA01,3,P3,10.000,10.000,3.0\r\nD00,1,1-1,1\r\n")
out.write("B01,1,P1\r\nB01,2,P2\r\nB01,3,P3\r\n" * 1500000)
out.write("D99\r\n")' >"$dir/huge.sim"
fresh out-of-memory
rc=0
(cd "$dir" && ulimit -v 300000 && "$kavrel" convert huge.sim -o out.dxf --settings settings.ini) \
  >"$work/out" 2>"$work/err" || rc=$?
err=$(cat "$work/err")
expect 1 "メモリが足りないため、実行を中止しました"
[ "$(cat "$dir/out.dxf")" = $'older\r' ] || fail "the older drawing changed"
ls "$dir" | grep -q '\.tmp$' && fail "a working file was left: $(ls "$dir")"

# Names on disk: half-width katakana, and characters that code page 932 holds
# once but Unicode twice (〜 U+301C / ～ U+FF5E, − U+2212 / － U+FF0D): the
# file that exists is read, in a folder so spelled, and no file of the other
# spelling is made.
for name in 'ｿｸﾘｮｳｹｯｶﾃﾞｰﾀﾌｧｲﾙ' '第1〜3工区' '２−１'; do
  fresh "name-$name"
  mkdir "$dir/区〜域"
  printf '%s' "$sima" >"$dir/区〜域/$name.sim"
  fresh "name-$name"
  run "区〜域/$name.sim" --settings settings.ini
  expect 0 ""
  [ -s "$dir/区〜域/$name.dxf" ] || [ -n "$(ls "$dir/区〜域"/*.dxf 2>/dev/null)" ] || fail "no drawing: $(ls "$dir/区〜域")"
  [ "$(ls "$dir" | wc -l)" -eq 4 ] || fail "files beside the folder: $(ls "$dir")"
done

# The templates come from the program's real folder, whatever its name holds,
# never from the current folder.
for folder in 'bin 🗺' 'bin〜1'; do
  fresh "program-folder-$folder"
  mkdir -p "$work/prog/$folder"
  cp "$kavrel" "$bin/SHEAD.HED" "$bin/SFOOT.FOT" "$work/prog/$folder/"
  ln -sf "$work/prog/$folder/kavrel" "$work/prog/link-kavrel"
  printf 'not a template\r\n' >"$dir/SHEAD.HED"
  printf 'not a template\r\n' >"$dir/SFOOT.FOT"
  fresh "program-folder-$folder"
  rc=0
  (cd "$dir" && "$work/prog/link-kavrel" convert in.sim -o new.dxf --settings settings.ini) >"$work/out" 2>"$work/err" || rc=$?
  err=$(cat "$work/err")
  expect 0 ""
  grep -q 'not a template' "$dir/new.dxf" && fail "the templates of the current folder were used"
  head -c 200 "$dir/new.dxf" | grep -q SECTION || fail "no drawing"
done

[ "$failed" -eq 0 ] && echo "faults: every case passed"
exit "$failed"
