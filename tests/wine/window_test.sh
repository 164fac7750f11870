#!/usr/bin/env bash
# Kavrel.exe's window under Wine on a virtual display: drive_window.exe starts
# it, checks the controls, "HELP" without a manual and the file dialogs,
# chooses the drawing C:\現場\sample.dxf with "参照" and runs the example copied
# to C:\現場\sample.sim (a user's folder, as the picture shows it) through the
# run button, takes a screenshot, then runs tests/wine/errors.sim into a named
# output and the example into that drawing (asked: いいえ, then はい); this
# script then checks the drawings, their lists and the settings file.
#
# Usage: tests/wine/window_test.sh [REPOSITORY_ROOT]
#   KAVREL_WIN_BUILD=DIR         the Windows build folder (default build/windows)
#   KAVREL_UPDATE_SCREENSHOT=1   also copy the screenshot to docs/window.png
# The screenshot and the driver's report go to $KAVREL_WIN_BUILD/window_test/.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
build=${KAVREL_WIN_BUILD:-$root/build/windows}
exe=$build/src/Kavrel.exe
driver=$build/tests/drive_window.exe
for f in "$exe" "$driver"; do
  [ -f "$f" ] || { echo "window_test: $f is missing: build the windows target first" >&2; exit 1; }
done

source "$root/scripts/wine-env.sh"
wine_env_setup
wine_start_display

out=$build/window_test
rm -rf "$out"
mkdir -p "$out/cwd"
# No window manager runs on the virtual display: Wine draws the frames itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 || true
# The frame's buttons are drawn with Marlett, which this Wine does not find by itself.
if [ -f /usr/share/wine/fonts/marlett.ttf ]; then
  cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
fi
# Captions and message boxes use Tahoma, which has no Japanese: link IPA P Gothic to it.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma \
  /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic' /f >/dev/null 2>&1 || true

# The example in a folder of the user's, as a surveyor keeps a site.
site="$WINEPREFIX/drive_c/現場"
rm -rf "$site"
mkdir -p "$site"
cp "$root/examples/sample.sim" "$site/sample.sim"

echo "window_test: driving $exe"
status=0
# The working folder holds no Kavrel.PDF, nor does the program's; the
# window's runs start from there.
(cd "$out/cwd" && timeout 300 wine "$driver" "$(winepath -w "$exe")" \
  'C:\現場\sample.sim' "$(winepath -w "$out/window.bmp")" \
  "$(winepath -w "$root/tests/wine/errors.sim")" "$(winepath -w "$out")\\errors.dxf" 'C:\現場\sample.dxf') \
  | tr -d '\r' >"$out/report.txt" || status=$?
grep -v '^control' "$out/report.txt" || true
if [ "$status" -ne 0 ]; then
  echo "window_test: the driver failed (exit $status); its report: $out/report.txt" >&2
  exit 1
fi

first() { awk -F '\t' -v k="$1" '$1 == k { sub(/^[^\t]*\t/, ""); print; exit }' "$out/report.txt"; }
folder=$(winepath -u "$(first settings_folder)")
drawing=$site/sample.dxf

python=python3
if /usr/bin/python3 -c 'import ezdxf' 2>/dev/null; then python=/usr/bin/python3; fi
"$python" - "$folder" "$drawing" "$out/errors.dxf" "$out/report.txt" <<'PYTHON'
import os
import re
import sys

folder, drawing, second, report = sys.argv[1:5]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


try:
    import ezdxf
except ImportError:
    ezdxf = None


# A drawing that is complete, read back by a DXF reader when one is installed,
# with its two lists beside it; returns whether the lists got entries.
def check_drawing(path):
    data = open(path, "rb").read() if os.path.exists(path) else b""
    check(data.endswith(b"EOF\r\n"), f"{path} is missing or does not end with EOF")
    if ezdxf and data:
        doc = ezdxf.readfile(path)
        auditor = doc.audit()
        check(not auditor.has_errors, f"ezdxf audit of {path}: {[str(e.message) for e in auditor.errors]}")
        kinds = {e.dxftype() for e in doc.modelspace()}
        check({"CIRCLE", "TEXT"} <= kinds, f"entities of {path}: {sorted(kinds)}")
        print(f"window_test: {os.path.basename(path)} read by ezdxf: "
              f"{len(doc.modelspace())} entities, {sorted(kinds)}")
    lists = [path[:-4] + ".err", path[:-4] + ".war"]
    check(all(os.path.exists(p) for p in lists), f"the lists of {path} are missing")
    return any(os.path.getsize(p) for p in lists if os.path.exists(p))


# The report, run by run: each run ends with its status, box count and output name.
runs, messages, questions = [], [], []
for line in open(report, encoding="utf-8").read().splitlines():
    key, _, value = line.partition("\t")
    if key == "message":
        messages.append(value)
    elif key == "question":
        questions.append(value)
    elif key == "message_boxes":
        runs.append({"boxes": int(value), "messages": messages, "questions": questions})
        messages, questions = [], []
check(len(runs) == 4, f"{len(runs)} runs reported")

# First run: the name chosen with 参照, in the user's folder; the pass's
# notice came exactly when the lists got entries.
listed = check_drawing(drawing)
if runs:
    check((runs[0]["boxes"] > 0) == listed, f"{runs[0]['boxes']} message boxes, lists with entries: {listed}")

# Second run: the named output, and the pass's notice for its error list;
# the fourth replaced the drawing and its lists with the example's (no entries).
check(not check_drawing(second), "the lists of the example's run over the second drawing have entries")
if len(runs) == 4:
    # drive_window writes a line break inside a message as backslash, n.
    notice = "エラーが見つかっています。\\nエラーリストでご確認ください。"
    check(runs[1]["messages"] == [notice], f"second run's messages: {runs[1]['messages']}")
    check(not runs[0]["questions"] and not runs[1]["questions"], "a question before the third run")
    # Third and fourth: the example into the second run's drawing, asked each time.
    for r in runs[2:]:
        check(len(r["questions"]) == 1 and "errors.dxf は既にあります。" in r["questions"][0]
              and "sample.sim の変換で" in r["questions"][0], f"questions: {r['questions']}")

# The settings file the runs saved first: every kept section in order, the
# ticked output name, no handle seed.
ini = os.path.join(folder, "Kavrel.Ini")
text = open(ini, "rb").read().decode("cp932") if os.path.exists(ini) else ""
sections = re.findall(r"^\[(.*)\]\r$", text, re.M)
check(sections == ["筆界点", "筆界点名", "筆界", "地番", "Z値", "変換元", "変換先", "グループ", "面積値", "計算値", "GIS出力"],
      f"settings sections: {sections}")
check("GeoJSON=0\r\n座標系=-1\r\n面積CSV=0\r\n" in text, "settings of the files for maps")
check("サイズ=0.5\r\n" in text and "添付=1\r\n" in text and "errors.dxf\r\n" in text and "ヘキサ" not in text,
      "settings values")

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
PYTHON

"$python" "$root/tests/wine/bmp_to_png.py" "$out/window.bmp" "$out/window.png"
echo "window_test: screenshot $out/window.png"
if [ "${KAVREL_UPDATE_SCREENSHOT:-}" = 1 ]; then
  cp "$out/window.png" "$root/docs/window.png"
  echo "window_test: copied to docs/window.png"
fi
echo "window_test: passed"
