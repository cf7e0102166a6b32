# shellcheck shell=bash
# The steps the tests under wine share: a wine prefix of the test's own, and a registration typed
# on labcard's lock screen with xdotool. Source it; the test sets -euo pipefail.
# Needs DISPLAY (an X server of 1920 x 1080), xdotool and sqlite3; LABCARD_SCREENSHOT_DIR set
# leaves screenshots there (ImageMagick's import).

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Ends the test with success when there is no X server, unless the services are required.
require_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    echo "no X server (DISPLAY)"
    [ -n "${LABCARD_TEST_REQUIRE_SERVICES:-}" ] && exit 1
    exit 0
}

# A fresh prefix under WORK (a wineserver that serves display-less programs shows no windows),
# its wineserver ended when the test ends. Sets WINE (the wine64 given) and WINEPREFIX.
wine_fresh_prefix() {
    WINE=$1
    export WINEPREFIX=$2/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    unset LABCARD_CONFIG LABCARD_MACHINE_STORE
    "$WINE" wineboot -i >/dev/null 2>&1
    # The first boot goes on setting up services after wineboot returns; until it is done the
    # service database is locked (the Task Scheduler, for one, does not start).
    "$(dirname "$WINE")/wineserver" -w
    trap 'WINEPREFIX=$WINEPREFIX "$(dirname "$WINE")/wineserver" -k 2>/dev/null || true' EXIT
}

# The Windows path of a file under the prefix or anywhere else (Z:).
windows_path() {
    case $1 in
    "$WINEPREFIX"/drive_c/*) echo "C:${1#"$WINEPREFIX"/drive_c}" | tr / '\\' ;;
    *) echo "Z:$1" | tr / '\\' ;;
    esac
}

# A value of the registry's 32-bit view under HKLM\SOFTWARE\quorin; empty when it is not set.
machine_value() {
    "$WINE" reg query 'HKLM\SOFTWARE\quorin' /reg:32 /v "$1" 2>/dev/null | tr -d '\r' |
        awk -v name="$1" '$1 == name {print $3}'
}

# register_on_lock_screen LABCARD_PID DATABASE_FILE
# With labcard (process LABCARD_PID) showing its lock screen for unit 1001 (classes 一班, 二班),
# types computer number PC-42, the name Wine Student and the first class, submits, and checks
# the row in the SQLite database, the status bar at the top right and the computer number in the
# registry.
register_on_lock_screen() {
    local labcard=$1 db=$2 shots=${LABCARD_SCREENSHOT_DIR:-}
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

    local form1
    window '^Form1$' >/dev/null || fail "the lock screen did not appear"
    sleep 2 # the first paint
    # Looked up again after it: wine may have replaced the first X window of the lock screen.
    form1=$(window '^Form1$') || fail "the lock screen went away"
    eval "$(geometry "$form1" | sed 's/^/F1_/')"
    echo "lock screen: ${F1_WIDTH}x${F1_HEIGHT} at ${F1_X},${F1_Y}"
    [ -n "$shots" ] && import -window root "$shots/wine-lock-registration.png"

    # The registration panel is centred on the screen; its fields at their places in it.
    local panel_x=$((1920 / 2 - 252 - F1_X)) panel_y=$((1080 / 2 - 120 - F1_Y))
    click() {
        xdotool mousemove --window "$form1" $((panel_x + $1)) $((panel_y + $2)) click 1
        sleep 0.3
    }
    click 300 64 # Edit1, the computer number
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "PC-42"
    click 300 128 # Edit2, the name
    xdotool type --delay 20 "Wine Student"
    click 300 95  # Edit6 opens the class list
    click 280 112 # its first class
    click 456 238 # the submit area

    local rows row
    for _ in $(seq 60); do
        rows=$(sqlite3 "$db" "select count(*) from jl" 2>/dev/null || echo 0)
        [ "$rows" = 1 ] && break
        sleep 0.5
    done
    row=$(sqlite3 -separator '|' "$db" "select dwid,class,jsjbh,name from jl")
    [ "$row" = "1001|一班|PC-42|Wine Student" ] || fail "jl holds '$row'"
    echo "row: $row"

    # The status bar: 584 x 41 pixels, 590 pixels left of the screen's right edge, at the top.
    local bar="" id place
    for _ in $(seq 60); do
        for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
            # A window may be gone by the time it is asked for its place.
            place=$(geometry "$id" 2>/dev/null) || continue
            eval "$(sed 's/^/W_/' <<<"$place")"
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

    local number
    number=$(machine_value regjsjbh)
    [ "$number" = "PC-42" ] || fail "the registry's regjsjbh is '$number'"
    echo "registry: regjsjbh=$number (32-bit view)"
}
