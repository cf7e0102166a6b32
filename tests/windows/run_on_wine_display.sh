#!/usr/bin/env bash
# Runs a Windows Qt test program under wine on the X server with Qt's windows platform, as a lab
# computer shows its windows: wine draws the frames itself, no window manager is needed. The
# program gets a wine prefix of its own: a wineserver that serves display-less programs (the other
# wine tests) shows no windows.
#   run_on_wine_display.sh WINE64 PROGRAM WORK_DIR [TEST ARGUMENTS...]
# Needs DISPLAY; skipped (exit 77) without it, failed under scripts/test.
set -euo pipefail
wine=$1 program=$2 work=$3
shift 3
if [ -z "${DISPLAY:-}" ]; then
    echo "no X server (DISPLAY)"
    [ -n "${LABCARD_TEST_REQUIRE_SERVICES:-}" ] && exit 1
    exit 77
fi

mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$wine" wineboot -i >/dev/null 2>&1
cleanup() {
    "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT

# Qt Test's plain text goes to the debugger channel on Windows; TAP reaches the pipe.
"$wine" "$program" -o -,tap "$@"
