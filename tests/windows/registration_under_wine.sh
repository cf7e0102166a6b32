#!/usr/bin/env bash
# labcard.exe as a lab computer runs it, under wine on the X server with the Windows platform
# plugin: the lock screen comes up with labcard.conf beside the .exe, a registration typed with
# xdotool writes its row into the SQLite database, the computer number goes into the registry and
# the status bar shows at the top right of the screen.
#   registration_under_wine.sh WINE64 LABCARD_EXE LABCARD_ADMIN_EXE WORK_DIR
# With LABCARD_SCREENSHOT_DIR set it leaves screenshots of the lock screen and the bar there.
# Needs DISPLAY (an X server of 1920 x 1080), xdotool, sqlite3 and ImageMagick's import.
set -euo pipefail
wine=$1 exe=$2 admin=$3 work=$4 shots=${LABCARD_SCREENSHOT_DIR:-}
unset LABCARD_CONFIG LABCARD_MACHINE_STORE

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "no X server (DISPLAY)"; [ -n "${LABCARD_TEST_REQUIRE_SERVICES:-}" ] && exit 1; exit 0; }

rm -rf "$work"
mkdir -p "$work/labcard"
# A prefix of its own: a wineserver that serves display-less programs shows no windows.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$wine" wineboot -i >/dev/null 2>&1
cleanup() {
    WINEPREFIX=$work/prefix "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT

# The installation as the Windows README lays it out: the program and labcard.conf side by side.
cp "$exe" "$work/labcard/labcard.exe"
cat >"$work/labcard/labcard.conf" <<CONF
Database=sqlite
SqlitePath=labcard.db
RegistrationPageUrl=http://platform.example/reg
BrowserCommand=cmd.exe /c rem %u
CONF
conf="Z:$(echo "$work/labcard/labcard.conf" | tr / '\\')"
"$wine" "$admin" --config "$conf" init >/dev/null
"$wine" "$admin" --config "$conf" unit add 1001 --name "示范学校" --classes "一班,二班" \
    --custom1 "学号" --start-page "http://platform.example/start" >/dev/null
"$wine" "$admin" machine set-unit 1001 >/dev/null

"$wine" "$work/labcard/labcard.exe" &
labcard=$!

# Waits up to 60 s for a visible window whose name matches; prints its id.
window() {
    local id
    for _ in $(seq 120); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$labcard" 2>/dev/null || fail "labcard ended before window '$1' showed"
        sleep 0.5
    done
    return 1
}
geometry() { xdotool getwindowgeometry --shell "$1"; }

form1=$(window '^Form1$') || fail "the lock screen did not appear"
eval "$(geometry "$form1" | sed 's/^/F1_/')"
echo "lock screen: ${F1_WIDTH}x${F1_HEIGHT} at ${F1_X},${F1_Y}"
sleep 2 # the first paint
[ -n "$shots" ] && import -window root "$shots/wine-lock-registration.png"

# The registration panel is centred on the screen; its fields at their places in it.
panel_x=$((1920 / 2 - 252 - F1_X)) panel_y=$((1080 / 2 - 120 - F1_Y))
click() { xdotool mousemove --window "$form1" $((panel_x + $1)) $((panel_y + $2)) click 1; sleep 0.3; }
click 300 64    # Edit1, the computer number
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "PC-42"
click 300 128   # Edit2, the name
xdotool type --delay 20 "Wine Student"
click 300 95    # Edit6 opens the class list
click 280 112   # its first class
click 456 238   # the submit area

for _ in $(seq 60); do
    rows=$(sqlite3 "$work/labcard/labcard.db" "select count(*) from jl" 2>/dev/null || echo 0)
    [ "$rows" = 1 ] && break
    sleep 0.5
done
row=$(sqlite3 -separator '|' "$work/labcard/labcard.db" "select dwid,class,jsjbh,name from jl")
[ "$row" = "1001|一班|PC-42|Wine Student" ] || fail "jl holds '$row'"
echo "row: $row"

# The status bar: 584 x 41 pixels, 590 pixels left of the screen's right edge, at the top.
bar=""
for _ in $(seq 60); do
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        eval "$(geometry "$id" | sed 's/^/W_/')"
        if [ "$W_WIDTH" = 584 ] && [ "$W_HEIGHT" = 41 ] && [ "$W_X" = $((1920 - 590)) ] &&
            [ "$W_Y" = 0 ]; then
            bar=$id
        fi
    done
    [ -n "$bar" ] && break
    sleep 0.5
done
if [ -z "$bar" ]; then
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        echo "window $id '$(xdotool getwindowname "$id")': $(geometry "$id" | tr '\n' ' ')" >&2
    done
    fail "no status bar at the top right"
fi
echo "status bar at $((1920 - 590)),0"
[ -n "$shots" ] && import -window root "$shots/wine-status-bar.png"

number=$("$wine" reg query 'HKLM\SOFTWARE\quorin' /reg:32 /v regjsjbh 2>/dev/null | tr -d '\r' |
    awk '/regjsjbh/ {print $3}')
[ "$number" = "PC-42" ] || fail "the registry's regjsjbh is '$number'"
echo "registry: regjsjbh=$number (32-bit view)"

kill "$labcard" 2>/dev/null || true
echo "PASS"
