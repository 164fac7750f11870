#!/usr/bin/env bash
# A SIMA file of more than 2^31 lines, read through a pipe: the error list
# and the message of a run stopped by a line carry their line numbers past
# 2,147,483,647. (About two minutes of one core; no disk space.)
# Usage: tests/cli/line_numbers.sh KAVREL
set -euo pipefail
kavrel=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The file is the standard input, reached through a link of the file's name.
ln -s /dev/stdin "$work/long.sim"
: >"$work/none.ini"

# 2^31 lines "A00" (read, nothing drawn), then an unsupported record on line
# 2,147,483,649 and an arc radius that is no number on line 2,147,483,650.
rc=0
python3 -c '
import os
block = b"A00\n" * (1 << 20)
for _ in range((1 << 31) >> 20):
    view = memoryview(block)
    while view:
        view = view[os.write(1, view):]
os.write(1, b"X99\nC01,0,abc\n")
' 2>/dev/null | "$kavrel" convert "$work/long.sim" -o "$work/out.dxf" --settings "$work/none.ini" --group-level 0 \
  >"$work/stdout" 2>"$work/stderr" || rc=$?

failed=0
fail() { echo "line_numbers: $1" >&2; failed=1; }
[ "$rc" -eq 1 ] || fail "exit status $rc, not 1 (stopped)"
grep -q '（long.sim 2147483650行目）' "$work/stderr" || fail "stop message: $(cat "$work/stderr")"
err=$(iconv -f CP932 -t UTF-8 "$work/out.err")
[ "$err" = $'2007,2147483649,非サポートX99,,\r' ] || fail "error list: $err"
[ ! -e "$work/out.dxf" ] || fail "a stopped run wrote a drawing"
[ "$failed" -eq 0 ] && echo "line_numbers: line 2,147,483,650 named in the list and the stop message"
exit "$failed"
