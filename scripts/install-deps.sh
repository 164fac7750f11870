#!/usr/bin/env bash
# Installs the Debian packages Kavrel needs that are not installed yet.
# Usage: scripts/install-deps.sh [--native] [--all] [--readers] [--fuzz] ...
#   --native   compiler, CMake, Ninja, GoogleTest, Python: build and run natively
#              (GCC brings its sanitizers: the preset "asan")
#   --all      --native plus the Windows cross compiler, Wine, a virtual display,
#              Japanese fonts and ezdxf: everything the tests need
#   --readers  the DXF readers used to check drawings: LibreCAD and poppler-utils
#   --fuzz     clang with libFuzzer (-fsanitize=fuzzer) and llvm-symbolizer for
#              readable sanitizer reports: the preset "fuzz"
# With no argument, --native. Runs as root (or through sudo when not root).
set -euo pipefail

native=(cmake ninja-build g++ make googletest python3)
windows=(g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth fonts-ipafont-gothic python3-ezdxf)
readers=(librecad poppler-utils)
fuzz=(clang libclang-rt-dev llvm)

wanted=()
[ $# -eq 0 ] && set -- --native
for arg in "$@"; do
  case "$arg" in
    --native)  wanted+=("${native[@]}") ;;
    --all)     wanted+=("${native[@]}" "${windows[@]}") ;;
    --readers) wanted+=("${readers[@]}") ;;
    --fuzz)    wanted+=("${native[@]}" "${fuzz[@]}") ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install-deps.sh: unknown argument '$arg' (use --native, --all, --readers or --fuzz)" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  if [ "$status" != "install ok installed" ]; then
    case " ${missing[*]-} " in *" $pkg "*) ;; *) missing+=("$pkg") ;; esac
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq </dev/null
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
  "${missing[@]}" </dev/null >/dev/null
echo "install-deps: done"
