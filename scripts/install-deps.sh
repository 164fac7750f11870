#!/usr/bin/env bash
# Installs the Debian packages Kavrel needs that are not installed yet.
# Usage: scripts/install-deps.sh [--native] [--all] [--readers] [--package] [--fuzz] ...
#   --native   compiler, CMake, Ninja, GoogleTest, Python: build and run natively
#              (GCC brings its sanitizers: the preset "asan")
#   --all      --native plus the Windows cross compiler, Wine, a virtual display,
#              Japanese fonts, ezdxf and the locale sources (a Japanese locale
#              for Wine): everything the tests need
#   --readers  the DXF readers used to check drawings: LibreCAD, poppler-utils,
#              GDAL/OGR (gdal-bin) and dxflib (libdxflib-dev); and what checks
#              the files for maps and measures them: PROJ (proj-bin), Shapely, pyproj
#   --package  what scripts/package.sh needs besides --all: NSIS, Markdown,
#              WeasyPrint, Matplotlib, dpkg-dev, lintian (without recommends)
#   --fuzz     clang with libFuzzer (-fsanitize=fuzzer) and llvm-symbolizer for
#              readable sanitizer reports: the preset "fuzz"
# With no argument, --native. Runs as root (or through sudo when not root).
set -euo pipefail

native=(cmake ninja-build g++ make googletest python3)
windows=(g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth fonts-ipafont-gothic python3-ezdxf locales)
readers=(librecad poppler-utils gdal-bin libdxflib-dev proj-bin python3-shapely python3-pyproj)
package=(nsis python3-markdown weasyprint python3-matplotlib python3-pil python3-numpy python3-ezdxf
         fonts-ipafont-gothic poppler-utils dpkg-dev lintian)
fuzz=(clang libclang-rt-dev llvm)

wanted=()
wanted_norec=()
[ $# -eq 0 ] && set -- --native
for arg in "$@"; do
  case "$arg" in
    --native)  wanted+=("${native[@]}") ;;
    --all)     wanted+=("${native[@]}" "${windows[@]}") ;;
    --readers) wanted+=("${readers[@]}") ;;
    --package) wanted_norec+=("${package[@]}") ;;
    --fuzz)    wanted+=("${native[@]}" "${fuzz[@]}") ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install-deps.sh: unknown argument '$arg' (use --native, --all, --readers, --package or --fuzz)" >&2; exit 2 ;;
  esac
done

# missing_from LIST...: the packages of LIST not installed yet, once each.
missing_from() {
  local pkg status seen=" "
  for pkg in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    if [ "$status" != "install ok installed" ]; then
      case "$seen" in *" $pkg "*) ;; *) seen+="$pkg "; echo "$pkg" ;; esac
    fi
  done
}
mapfile -t missing < <(missing_from "${wanted[@]}")
mapfile -t missing_norec < <(missing_from "${wanted_norec[@]}")

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_norec[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root to install: ${missing[*]} ${missing_norec[*]}" >&2; exit 1; }
  as_root=(sudo)
fi

echo "install-deps: installing ${missing[*]} ${missing_norec[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq </dev/null
install=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold)
if [ ${#missing[@]} -gt 0 ]; then
  "${install[@]}" "${missing[@]}" </dev/null >/dev/null
fi
if [ ${#missing_norec[@]} -gt 0 ]; then
  "${install[@]}" --no-install-recommends "${missing_norec[@]}" </dev/null >/dev/null
fi
echo "install-deps: done"
