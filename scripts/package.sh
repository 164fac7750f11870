#!/usr/bin/env bash
# Builds the release packages of the project version into dist/, from the
# repository and Debian's packages only (nothing is downloaded):
#   Kavrel-<version>-win64.zip    Kavrel.exe, kavrel-cli.exe, the templates,
#                                 Kavrel.PDF, example/, README.txt, LICENSE.txt
#   Kavrel-<version>-setup.exe    the NSIS installer (Japanese) of the same files
#   kavrel_<version>_amd64.deb    /usr/bin/kavrel, /usr/share/kavrel/ templates,
#                                 /usr/share/doc/kavrel/ (Kavrel.PDF, examples),
#                                 the manual page kavrel(1)
# The help document Kavrel.PDF is built from docs/help/ (docs/help/build.py).
# The command line is kavrel-cli.exe in the Windows packages: Windows does not
# tell Kavrel.exe from kavrel.exe.
#
# Usage: scripts/package.sh        (builds both targets first; needs
#                                   scripts/install-deps.sh --all --package)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
python=/usr/bin/python3

bash scripts/build.sh native
bash scripts/build.sh windows

version=$(sed -n 's/^#define KAVREL_VERSION "\(.*\)"$/\1/p' build/native/generated/KavrelVersion.h)
[ -n "$version" ] || { echo "package.sh: no version in build/native/generated/KavrelVersion.h" >&2; exit 1; }
# CHANGELOG.md names the release first, newest on top.
if ! grep -m1 '^## ' CHANGELOG.md | grep -q "^## $version\b"; then
  echo "package.sh: the newest entry of CHANGELOG.md is not $version" >&2
  exit 1
fi
# Dates inside the packages: the last commit's, so a rebuild gives the same files.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
echo "package.sh: Kavrel $version"

stage=build/package
rm -rf "$stage"
mkdir -p "$stage" dist
rm -f dist/Kavrel-*-win64.zip dist/Kavrel-*-setup.exe dist/kavrel_*_amd64.deb

# The help document.
"$python" docs/help/build.py --kavrel build/native/src/kavrel --version "$version" --out "$stage/Kavrel.PDF"

# Text files for Windows: code page 932 (the read-me) and CR LF line ends.
crlf() { sed 's/\r$//; s/$/\r/' "$1"; }

# The Windows files, as the zip holds them under Kavrel-<version>/.
win=$stage/win/Kavrel-$version
mkdir -p "$win/example"
x86_64-w64-mingw32-strip -o "$win/Kavrel.exe" build/windows/src/Kavrel.exe
x86_64-w64-mingw32-strip -o "$win/kavrel-cli.exe" build/windows/src/kavrel.exe
cp templates/SHEAD.HED templates/SFOOT.FOT "$stage/Kavrel.PDF" "$win/"
cp examples/sample.sim examples/sample.ini "$win/example/"
sed "s/@VERSION@/$version/" packaging/README-ja.txt | iconv -f UTF-8 -t CP932 | sed 's/$/\r/' >"$win/README.txt"
crlf LICENSE >"$win/LICENSE.txt"

"$python" - "$stage/win" "Kavrel-$version" "dist/Kavrel-$version-win64.zip" <<'PYTHON'
import os, sys, time, zipfile
base, top, out = sys.argv[1:4]
stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for folder, dirs, files in os.walk(os.path.join(base, top)):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            info = zipfile.ZipInfo(os.path.relpath(path, base).replace(os.sep, "/"), stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(path, "rb") as f:
                z.writestr(info, f.read())
PYTHON
echo "package.sh: dist/Kavrel-$version-win64.zip"

makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$root/$win" \
  -DOUTFILE="$root/dist/Kavrel-$version-setup.exe" packaging/kavrel.nsi
echo "package.sh: dist/Kavrel-$version-setup.exe"

# The Debian package.
deb=$stage/deb/kavrel
mkdir -p "$deb/DEBIAN" "$deb/usr/bin" "$deb/usr/share/kavrel" "$deb/usr/share/doc/kavrel/examples"
strip --remove-section=.comment --remove-section=.note -o "$deb/usr/bin/kavrel" build/native/src/kavrel
cp templates/SHEAD.HED templates/SFOOT.FOT "$deb/usr/share/kavrel/"
cp "$stage/Kavrel.PDF" "$deb/usr/share/doc/kavrel/"
cp examples/sample.sim examples/sample.ini "$deb/usr/share/doc/kavrel/examples/"
{ cat packaging/debian/copyright.in; echo; sed 's/^$/./; s/^/ /' LICENSE; } >"$deb/usr/share/doc/kavrel/copyright"
# The changelog in Debian's format (the package is native: changelog.gz),
# made from CHANGELOG.md, which is shipped beside it as it is.
"$python" packaging/debian/changelog.py "$version" "$SOURCE_DATE_EPOCH" <CHANGELOG.md \
  | gzip -9n >"$deb/usr/share/doc/kavrel/changelog.gz"
gzip -9n <CHANGELOG.md >"$deb/usr/share/doc/kavrel/CHANGELOG.md.gz"
# The manual page, from the same text as `kavrel --help`.
mkdir -p "$deb/usr/share/man/man1"
"$python" tools/gen_manpage.py build/native/src/kavrel "$(date -u -d "@$SOURCE_DATE_EPOCH" +%F)" \
  | gzip -9n >"$deb/usr/share/man/man1/kavrel.1.gz"
# Library dependencies as dpkg-shlibdeps finds them (it wants a debian/control).
shlib=$stage/deb/shlibdeps
mkdir -p "$shlib/debian"
printf 'Source: kavrel\n\nPackage: kavrel\nArchitecture: amd64\n' >"$shlib/debian/control"
depends=$(cd "$shlib" && dpkg-shlibdeps -O "$root/$deb/usr/bin/kavrel" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
size=$(du -sk --exclude=DEBIAN "$deb" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@DEPENDS@/$depends/" -e "s/@INSTALLED_SIZE@/$size/" \
  packaging/debian/control.in >"$deb/DEBIAN/control"
(cd "$deb" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$deb/DEBIAN/md5sums"
find "$deb" -type d -exec chmod 0755 {} +
find "$deb" -type f -exec chmod 0644 {} +
chmod 0755 "$deb/usr/bin/kavrel"
find "$deb" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$deb" "dist/kavrel_${version}_amd64.deb" >/dev/null
echo "package.sh: dist/kavrel_${version}_amd64.deb"
