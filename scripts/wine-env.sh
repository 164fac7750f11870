# shellcheck shell=bash
# Sourced helper: a throw-away 64-bit Wine prefix for one test run.
# Provides wine_env_setup (creates the prefix), wine_start_display (a virtual
# X display for programs that open windows) and wine_env_cleanup, which runs
# on exit and removes what this shell created.
#
#   source scripts/wine-env.sh
#   wine_env_setup            # exports WINEPREFIX, WINEARCH, WINEDEBUG, ...
#   wine_start_display        # exports DISPLAY of a fresh Xvfb
#   wine some.exe ...
#
# A script started from a shell that already set both up (test.sh) may source
# this file and call the same functions: they reuse the prefix and display it
# inherited and leave them for the parent to remove.

wine_env_setup() {
  if [ -n "${KAVREL_WINE_READY:-}" ] && [ -d "${WINEPREFIX:-}" ]; then return 0; fi
  export WINEPREFIX
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/kavrel-wine.XXXXXX") || return 1
  _kavrel_wine_owned=1
  trap wine_env_cleanup EXIT
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No prompts for the Mono and Gecko installers: nothing here needs them.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  local log="$WINEPREFIX.boot.log"
  if ! timeout 300 wineboot -i >"$log" 2>&1 </dev/null; then
    echo "wine-env: wineboot failed; its output:" >&2
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  # Let wineboot's helper processes finish so the first test starts clean.
  timeout 60 wineserver -w >/dev/null 2>&1 || true
  rm -f "$log"
  export KAVREL_WINE_READY=1
}

# Starts Xvfb on a free display number and exports DISPLAY.
wine_start_display() {
  if [ -n "${KAVREL_XVFB_PID:-}" ] && kill -0 "$KAVREL_XVFB_PID" 2>/dev/null; then return 0; fi
  local n=99
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
  export KAVREL_XVFB_PID=$!
  _kavrel_xvfb_owned=1
  trap wine_env_cleanup EXIT
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    if ! kill -0 "$KAVREL_XVFB_PID" 2>/dev/null; then
      echo "wine-env: Xvfb did not start on :$n" >&2
      unset KAVREL_XVFB_PID _kavrel_xvfb_owned
      return 1
    fi
    sleep 0.1
  done
  export DISPLAY=":$n"
}

wine_env_cleanup() {
  if [ -n "${_kavrel_wine_owned:-}" ]; then
    wineserver -k >/dev/null 2>&1 || true
    timeout 30 wineserver -w >/dev/null 2>&1 || true
    case "${WINEPREFIX:-}" in
      "${TMPDIR:-/tmp}"/kavrel-wine.*) rm -rf "$WINEPREFIX" ;;
    esac
    unset _kavrel_wine_owned KAVREL_WINE_READY
  fi
  if [ -n "${_kavrel_xvfb_owned:-}" ]; then
    kill "$KAVREL_XVFB_PID" 2>/dev/null || true
    wait "$KAVREL_XVFB_PID" 2>/dev/null || true
    unset _kavrel_xvfb_owned KAVREL_XVFB_PID
  fi
}
