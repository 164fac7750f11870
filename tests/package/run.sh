#!/usr/bin/env bash
# Tests the packages that scripts/package.sh built into dist/:
#   version    one version everywhere: kavrel --version, the version resources
#              of the Windows programs and of the installer, the package names,
#              the Debian control file, CHANGELOG.md
#   help       Kavrel.PDF: fonts embedded, a page for every control group and
#              every list code, pictures visible (check_help.py)
#   deb        the Debian package unpacked elsewhere converts the example from
#              an empty folder with its templates in ../share/kavrel; as root,
#              and when no kavrel package is installed yet, it is installed with
#              apt, converts from an empty folder and is removed again
#   zip        unpacked elsewhere, its kavrel-cli.exe converts the example
#              under Wine from another folder
#   installer  in a fresh Wine prefix: the silent install, the shortcut's
#              working folder, the uninstall entry; the installed Kavrel.exe
#              started from another folder converts through its run button
#              (tests/wine/drive_window.cpp) and "HELP" opens the installed
#              Kavrel.PDF in a stand-in viewer registered for ".pdf"; the
#              silent uninstall removes the program and keeps the settings file
# Every conversion is compared byte for byte with the native build's.
#
# Usage: tests/package/run.sh [REPOSITORY_ROOT]   (after scripts/package.sh;
#        test.sh runs it with its Wine prefix and display)
set -uo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
cd "$root"
python=/usr/bin/python3
native=$root/build/native/src/kavrel
winbuild=$root/build/windows

version=$(sed -n 's/^#define KAVREL_VERSION "\(.*\)"$/\1/p' build/native/generated/KavrelVersion.h)
zip=dist/Kavrel-$version-win64.zip
setup=dist/Kavrel-$version-setup.exe
deb=dist/kavrel_${version}_amd64.deb
for f in "$zip" "$setup" "$deb" build/package/Kavrel.PDF; do
  [ -f "$f" ] || { echo "package_test: $f is missing: run scripts/package.sh first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kavrel-package-test.XXXXXX")
cleanup_work() { rm -rf "$work"; }
trap cleanup_work EXIT

# The reference: the example converted by the native build with its settings.
mkdir -p "$work/ref"
cp examples/sample.sim "$work/ref/"
(cd "$work/ref" && HOME=$work/ref XDG_CONFIG_HOME=$work/ref/config \
  "$native" convert sample.sim --settings "$root/examples/sample.ini" >/dev/null)

failed=()
part() {  # part NAME FUNCTION: runs one part, records a failure, goes on
  local name=$1; shift
  echo
  echo "== package: $name"
  if "$@"; then echo "package_test: $name passed"; else echo "package_test: $name FAILED"; failed+=("$name"); fi
}
fail() { echo "FAIL $*"; return 1; }
# same_drawing DIR: the example's drawing, area table and lists in DIR are
# those of the reference.
same_drawing() {
  local ok=0 f
  for f in sample.dxf sample.err sample.war "sample面計表.txt"; do
    cmp -s "$work/ref/$f" "$1/$f" || { echo "FAIL $1/$f differs from the native build's"; ok=1; }
  done
  return $ok
}

check_version() {
  local ok=0
  [ "$("$native" --version)" = "kavrel $version" ] || { echo "FAIL kavrel --version: $("$native" --version)"; ok=1; }
  grep -m1 '^## ' CHANGELOG.md | grep -qx "## $version" || { echo "FAIL CHANGELOG.md's newest entry is not $version"; ok=1; }
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "FAIL the Debian control file's version"; ok=1; }
  mkdir -p "$work/version"
  (cd "$work/version" && "$python" -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall()' "$root/$zip")
  "$python" - "$version" "$work/version/Kavrel-$version/Kavrel.exe" \
    "$work/version/Kavrel-$version/kavrel-cli.exe" "$setup" <<'PYTHON' || ok=1
import struct, sys
version, files = sys.argv[1], sys.argv[2:]
major, minor, patch = (int(x) for x in version.split("."))
bad = 0
for path in files:
    data = open(path, "rb").read()
    # VS_FIXEDFILEINFO: its signature, then the struct version, then the file version.
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    fixed = struct.unpack_from("<II", data, at + 8) if at >= 0 else None
    # The "FileVersion" string of the string table (UTF-16, aligned to 4 bytes).
    key = "FileVersion\0".encode("utf-16-le")
    k = data.find(key)
    text = None
    if k >= 0:
        v = k + len(key)
        v += (4 - v % 4) % 4
        end = data.find(b"\0\0", v)
        while end >= 0 and (end - v) % 2:
            end = data.find(b"\0\0", end + 1)
        text = data[v:end].decode("utf-16-le")
    want_fixed = ((major << 16) | minor, patch << 16)
    if fixed != want_fixed or text not in (version, version + ".0"):
        print(f"FAIL {path}: version resource {fixed} {text!r}, expected {version}")
        bad = 1
    else:
        print(f"package_test: {path.rsplit('/', 1)[-1]} carries version {text}")
sys.exit(bad)
PYTHON
  return $ok
}

check_help() {
  "$python" tests/package/check_help.py build/package/Kavrel.PDF "$root"
}

check_deb() {
  local ok=0 listing
  listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for f in ./usr/bin/kavrel ./usr/share/kavrel/SHEAD.HED ./usr/share/kavrel/SFOOT.FOT \
    ./usr/share/doc/kavrel/Kavrel.PDF ./usr/share/doc/kavrel/copyright ./usr/share/doc/kavrel/examples/sample.sim; do
    grep -qx "$f" <<<"$listing" || { echo "FAIL $deb holds no $f"; ok=1; }
  done
  # Unpacked elsewhere: the templates are found from the program's folder.
  dpkg-deb -x "$deb" "$work/deb-root"
  # The manual page: the text of --help (every option of its synopsis), set
  # by man without a warning.
  local page=$work/deb-root/usr/share/man/man1/kavrel.1.gz
  if [ -f "$page" ]; then
    local shown warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "FAIL man kavrel warns: $warnings"; ok=1; }
    shown=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
    for option in $("$work/deb-root/usr/bin/kavrel" --help | grep -o -- '--[a-z-]*' | sort -u) -o; do
      grep -q -- "$option" <<<"$shown" || { echo "FAIL man kavrel does not show $option"; ok=1; }
    done
    grep -q "kavrel $version" <<<"$shown" || { echo "FAIL man kavrel names no version $version"; ok=1; }
  else
    echo "FAIL $deb holds no manual page"; ok=1
  fi
  # lintian: no error and no warning.
  if command -v lintian >/dev/null; then
    local report
    report=$(lintian --tag-display-limit 0 "$deb" 2>&1)
    if grep -qE '^(E|W):' <<<"$report"; then
      echo "$report"; echo "FAIL lintian reports errors or warnings"; ok=1
    else
      echo "package_test: lintian: no error, no warning ($(grep -cE '^[A-Z]:' <<<"$report") other tags)"
    fi
  else
    echo "FAIL lintian is not installed (scripts/install-deps.sh --package)"; ok=1
  fi
  mkdir -p "$work/deb-run"
  cp examples/sample.sim "$work/deb-run/"
  (cd "$work/deb-run" && HOME=$work/deb-run XDG_CONFIG_HOME=$work/deb-run/config \
    "$work/deb-root/usr/bin/kavrel" convert sample.sim --settings "$root/examples/sample.ini" >/dev/null) ||
    { echo "FAIL the unpacked kavrel did not convert"; ok=1; }
  same_drawing "$work/deb-run" || ok=1

  # A real install, only where it cannot disturb an installed kavrel.
  if [ "$(id -u)" -ne 0 ]; then
    echo "package_test: not root: the install with apt is left out"
    return $ok
  fi
  if dpkg-query -W -f='${Status}' kavrel 2>/dev/null | grep -q 'ok installed'; then
    echo "package_test: a kavrel package is installed already: the install with apt is left out"
    return $ok
  fi
  local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300)
  if ! "${apt[@]}" install "$root/$deb" </dev/null >"$work/apt.log" 2>&1; then
    cat "$work/apt.log"
    echo "FAIL apt-get install $deb"
    "${apt[@]}" purge kavrel </dev/null >/dev/null 2>&1
    return 1
  fi
  mkdir -p "$work/deb-installed"
  cp /usr/share/doc/kavrel/examples/sample.sim "$work/deb-installed/"
  (cd "$work/deb-installed" && HOME=$work/deb-installed XDG_CONFIG_HOME=$work/deb-installed/config \
    kavrel convert sample.sim --settings "$root/examples/sample.ini" >/dev/null) ||
    { echo "FAIL the installed kavrel did not convert"; ok=1; }
  [ "$(command -v kavrel)" = /usr/bin/kavrel ] || { echo "FAIL kavrel is not /usr/bin/kavrel"; ok=1; }
  same_drawing "$work/deb-installed" || ok=1
  "${apt[@]}" purge kavrel </dev/null >/dev/null 2>&1 || { echo "FAIL apt-get purge kavrel"; ok=1; }
  for f in /usr/bin/kavrel /usr/share/kavrel /usr/share/doc/kavrel; do
    [ ! -e "$f" ] || { echo "FAIL $f is left after the removal"; ok=1; }
  done
  if dpkg-query -W -f='${Status}' kavrel 2>/dev/null | grep -q installed; then
    echo "FAIL kavrel is still known to dpkg"; ok=1
  fi
  echo "package_test: installed with apt, converted from an empty folder, removed"
  return $ok
}

check_zip() {
  local ok=0 top=Kavrel-$version
  mkdir -p "$work/zip" "$work/zip-run"
  "$python" - "$root/$zip" "$top" "$work/zip" <<'PYTHON' || ok=1
import sys, zipfile
path, top, dest = sys.argv[1:4]
z = zipfile.ZipFile(path)
names = sorted(z.namelist())
want = sorted(f"{top}/{n}" for n in ["Kavrel.exe", "kavrel-cli.exe", "SHEAD.HED", "SFOOT.FOT", "Kavrel.PDF",
                                      "README.txt", "LICENSE.txt", "example/sample.sim", "example/sample.ini"])
bad = 0
if names != want:
    print(f"FAIL the zip holds {names}")
    bad = 1
z.extractall(dest)
readme = open(f"{dest}/{top}/README.txt", "rb").read()
text = readme.decode("cp932")
if top.split("-", 1)[1] not in text or b"\n" in readme.replace(b"\r\n", b"") or "Kavrel.PDF" not in text:
    print("FAIL README.txt: not code page 932 with CR LF, or without the version")
    bad = 1
sys.exit(bad)
PYTHON
  cp examples/sample.sim "$work/zip-run/"
  local exe settings
  exe=$(winepath -w "$work/zip/$top/kavrel-cli.exe")
  settings=$(winepath -w "$work/zip/$top/example/sample.ini")
  [ "$(wine "$exe" --version | tr -d '\r')" = "kavrel $version" ] || { echo "FAIL kavrel-cli.exe --version"; ok=1; }
  (cd "$work/zip-run" && wine "$exe" convert sample.sim --settings "$settings" >/dev/null) ||
    { echo "FAIL the zip's kavrel-cli.exe did not convert"; ok=1; }
  same_drawing "$work/zip-run" || ok=1
  return $ok
}

# The working folder a shell link (.lnk) names, from its string data.
lnk_working_dir() {
  "$python" - "$1" <<'PYTHON'
import struct, sys
d = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", d, 20)[0]
at = 76
if flags & 0x01:  # HasLinkTargetIDList
    at += 2 + struct.unpack_from("<H", d, at)[0]
if flags & 0x02:  # HasLinkInfo
    at += struct.unpack_from("<I", d, at)[0]
unicode_ = flags & 0x80
for bit in (0x04, 0x08, 0x10):  # name, relative path, working folder
    if not flags & bit:
        if bit == 0x10:
            print("")
        continue
    n = struct.unpack_from("<H", d, at)[0]
    size = n * 2 if unicode_ else n
    s = d[at + 2: at + 2 + size].decode("utf-16-le" if unicode_ else "cp932").rstrip("\0")
    at += 2 + size
    if bit == 0x10:
        print(s)
PYTHON
}

check_installer() (
  # A fresh prefix of its own; the display of the caller (test.sh) is reused.
  unset KAVREL_WINE_READY WINEPREFIX
  source scripts/wine-env.sh
  wine_env_setup || exit 1
  wine_start_display || exit 1
  # No menu entries or file associations on the host for the shortcuts.
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
  ok=0
  drive_c=$WINEPREFIX/drive_c
  # The stand-in viewer for ".pdf": it writes the path it was given to
  # C:\viewer\opened.txt.
  mkdir -p "$drive_c/viewer"
  cp "$winbuild/tests/package/record_open.exe" "$drive_c/viewer/"
  wine reg add 'HKLM\Software\Classes\.pdf' /ve /d KavrelTestPdf /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Classes\KavrelTestPdf\shell\open\command' /ve \
    /d '"C:\viewer\record_open.exe" "%1"' /f >/dev/null 2>&1
  # Window frames and Japanese captions as the window test sets them up.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma \
    /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic' /f >/dev/null 2>&1

  echo "package_test: silent install of $setup"
  timeout 300 wine "$root/$setup" /S || { echo "FAIL the installer exited with an error"; ok=1; }
  timeout 120 wineserver -w
  inst="$drive_c/Program Files/Kavrel"
  for f in Kavrel.exe kavrel-cli.exe SHEAD.HED SFOOT.FOT Kavrel.PDF README.txt LICENSE.txt uninstall.exe; do
    [ -f "$inst/$f" ] || { echo "FAIL the install holds no $f"; ok=1; }
  done
  # The example where every user can write: the public documents.
  example="$drive_c/users/Public/Documents/Kavrel/example"
  for f in sample.sim sample.ini; do
    [ -f "$example/$f" ] || { echo "FAIL the install put no $f into $example"; ok=1; }
  done
  key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kavrel'
  entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
  grep -q 'UninstallString.*C:\\Program Files\\Kavrel\\uninstall.exe' <<<"$entry" &&
    grep -q "DisplayVersion.*$version" <<<"$entry" ||
    { echo "FAIL the uninstall entry: $entry"; ok=1; }
  menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kavrel"
  if [ -f "$menu/Kavrel.lnk" ]; then
    wd=$(lnk_working_dir "$menu/Kavrel.lnk")
    [ "$wd" = 'C:\Program Files\Kavrel' ] || { echo "FAIL the shortcut starts in '$wd'"; ok=1; }
  else
    echo "FAIL no Start-menu shortcut $menu/Kavrel.lnk"; ok=1
  fi

  # The installed window, started from another folder: a run through its
  # button, then "HELP".
  elsewhere=$work/elsewhere
  mkdir -p "$elsewhere"
  exe='C:\Program Files\Kavrel\Kavrel.exe'
  (cd "$elsewhere" && timeout 300 wine "$winbuild/tests/drive_window.exe" "$exe" \
    'C:\users\Public\Documents\Kavrel\example\sample.sim' "$(winepath -w "$elsewhere/window.bmp")" \
    "$(winepath -w "$root/tests/wine/errors.sim")" "$(winepath -w "$elsewhere")\\errors.dxf" \
    'C:\users\Public\Documents\Kavrel\example\sample.dxf') |
    tr -d '\r' >"$elsewhere/report.txt"
  [ "${PIPESTATUS[0]}" -eq 0 ] || { grep -v '^control' "$elsewhere/report.txt"; echo "FAIL the installed window's run"; ok=1; }
  drawing=$(awk -F '\t' '$1 == "out_name" { print $2; exit }' "$elsewhere/report.txt")
  if [ -n "$drawing" ] && tail -c 5 "$(winepath -u "$drawing")" | grep -q EOF; then
    echo "package_test: the installed Kavrel.exe wrote $drawing"
  else
    echo "FAIL no drawing from the installed Kavrel.exe ($drawing)"; ok=1
  fi
  (cd "$elsewhere" && timeout 120 wine "$winbuild/tests/package/drive_help.exe" "$exe" 'C:\viewer\opened.txt') |
    tr -d '\r' >"$elsewhere/help.txt"
  opened=$(awk -F '\t' '$1 == "opened" { print $2 }' "$elsewhere/help.txt")
  if [ "${opened,,}" = 'c:\program files\kavrel\kavrel.pdf' ]; then
    echo "package_test: HELP opened $opened"
  else
    cat "$elsewhere/help.txt"; echo "FAIL HELP did not open the installed Kavrel.PDF"; ok=1
  fi
  settings=$(ls "$drive_c"/users/*/AppData/Roaming/Kavrel/Kavrel.Ini 2>/dev/null | head -1)
  [ -n "$settings" ] || { echo "FAIL the runs left no settings file"; ok=1; }

  echo "package_test: silent uninstall"
  timeout 300 wine "$inst/uninstall.exe" /S || { echo "FAIL the uninstaller exited with an error"; ok=1; }
  timeout 120 wineserver -w
  [ ! -e "$inst" ] || { echo "FAIL left in the install folder: $(cd "$inst" && find . -type f)"; ok=1; }
  # The example's folder keeps what the runs wrote there, and only that.
  [ ! -e "$example/sample.sim" ] && [ ! -e "$example/sample.ini" ] && [ -f "$example/sample.dxf" ] ||
    { echo "FAIL the example's folder after the uninstall: $(ls "$example" 2>&1)"; ok=1; }
  [ ! -e "$menu" ] || { echo "FAIL the Start-menu folder is left"; ok=1; }
  if wine reg query "$key" >/dev/null 2>&1; then echo "FAIL the uninstall entry is left"; ok=1; fi
  [ -z "$settings" ] || [ -f "$settings" ] || { echo "FAIL the uninstaller removed the settings file"; ok=1; }
  exit $ok
)

part version check_version
part help check_help
part deb check_deb
if [ -z "${KAVREL_WINE_READY:-}" ]; then
  source scripts/wine-env.sh
  wine_env_setup || { echo "package_test: no Wine prefix" >&2; exit 1; }
  trap 'wine_env_cleanup; cleanup_work' EXIT
fi
part zip check_zip
part installer check_installer

echo
if [ ${#failed[@]} -eq 0 ]; then
  echo "package_test: all parts passed"
else
  echo "package_test: failed: ${failed[*]}"
  exit 1
fi
