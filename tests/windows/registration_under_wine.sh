#!/usr/bin/env bash
# labcard.exe as a lab computer runs it, under wine on the X server with the Windows platform
# plugin: the lock screen comes up with labcard.conf beside the .exe, a registration typed with
# xdotool writes its row into the SQLite database, the computer number goes into the registry and
# the status bar shows at the top right of the screen. With SessionEnd=on, the end of the
# Windows session (wineboot --end-session: WM_QUERYENDSESSION and WM_ENDSESSION) records the end
# of that registration's session in jlend, and labcard ends.
#   registration_under_wine.sh WINE64 LABCARD_EXE LABCARD_ADMIN_EXE WORK_DIR
# With LABCARD_SCREENSHOT_DIR set it leaves screenshots of the lock screen and the bar there.
# Needs DISPLAY (an X server of 1920 x 1080), xdotool, sqlite3 and ImageMagick's import.
set -euo pipefail
exe=$2 admin=$3 work=$4
source "$(dirname "$0")/wine_steps.sh"
require_display

rm -rf "$work"
mkdir -p "$work/labcard"
wine_fresh_prefix "$1" "$work"

# The installation as the Windows README lays it out: the program and labcard.conf side by side.
cp "$exe" "$work/labcard/labcard.exe"
cat >"$work/labcard/labcard.conf" <<CONF
Database=sqlite
SqlitePath=labcard.db
RegistrationPageUrl=http://platform.example/reg
BrowserCommand=cmd.exe /c rem %u
SessionEnd=on
CONF
conf=$(windows_path "$work/labcard/labcard.conf")
"$WINE" "$admin" --config "$conf" init >/dev/null
"$WINE" "$admin" --config "$conf" unit add 1001 --name "示范学校" --classes "一班,二班" \
    --custom1 "学号" --start-page "http://platform.example/start" >/dev/null
"$WINE" "$admin" machine set-unit 1001 >/dev/null

"$WINE" "$work/labcard/labcard.exe" &
labcard=$!
register_on_lock_screen "$labcard" "$work/labcard/labcard.db"

# The user logs off.
"$WINE" wineboot --end-session
for _ in $(seq 100); do
    kill -0 "$labcard" 2>/dev/null || break
    sleep 0.2
done
db=$work/labcard/labcard.db
ends=$(sqlite3 "$db" "select e.how from jlend e join jl r on r.djid = e.djid")
[ "$ends" = "logoff" ] || fail "the session's end in jlend: '$ends' (rows: $(sqlite3 "$db" 'select * from jlend'))"
kill "$labcard" 2>/dev/null || true
echo "PASS"
