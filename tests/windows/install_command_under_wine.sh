#!/usr/bin/env bash
# labcard-admin install apply, the installer's settings step, on its own under wine: when it
# writes, keeps or replaces labcard.conf, and that a refused step leaves no labcard.conf of its
# own behind (the next installation would keep it) and never quotes a value back.
#   install_command_under_wine.sh WINE64 LABCARD_ADMIN_EXE WORK_DIR
set -euo pipefail
admin=$2 work=$3
source "$(dirname "$0")/wine_steps.sh"
rm -rf "$work"
mkdir -p "$work"
wine_fresh_prefix "$1" "$work"
export DISPLAY=

conf=$work/labcard.conf
old='Database=sqlite
SqlitePath=old.db'
printf 'Database=sqlite\nSqlitePath=from-share.db\n' >"$work/share.conf"
share=$(windows_path "$work/share.conf")

# name | labcard.conf before ("-": none) | arguments after "install apply" | exit status |
# labcard.conf after ("-": none)
cases=(
    "settings written|-|Database=sqlite SqlitePath=new.db Language=|0|Database=sqlite
SqlitePath=new.db"
    "a settings file copied|-|--settings-file $share|0|Database=sqlite
SqlitePath=from-share.db"
    "an edited file kept|$old|Database=sqlite SqlitePath=new.db|0|$old"
    "replaced when asked|$old|--replace-settings 1 Database=sqlite SqlitePath=new.db|0|Database=sqlite
SqlitePath=new.db"
    "nothing given, nothing written|-|Database= SqlitePath=|0|-"
    "settings labcard refuses|-|Database=sqlserver ConnectionString=Password=s3cret;half|1|-"
    "a later step refused|-|--key-group no-such-group Database=sqlite SqlitePath=new.db|1|-"
    "a file and settings both|-|--settings-file $share Database=sqlite|2|-"
    "a word that is no setting|-|s3cret|2|-"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r -d '' name before arguments status after <<<"$entry" || true
    after=${after%$'\n'}
    rm -f "$conf" "$conf.new"
    [ "$before" = - ] || printf '%s\n' "$before" >"$conf"
    # shellcheck disable=SC2086 # the arguments are words
    set +e
    output=$("$WINE" "$admin" --config "$(windows_path "$conf")" install apply $arguments 2>&1 |
        tr -d '\r')
    got=$?
    set -e
    [ "$got" = "$status" ] || fail "$name: exit status $got, not $status: $output"
    if [ "$after" = - ]; then
        [ ! -e "$conf" ] || fail "$name: left labcard.conf: $(cat "$conf")"
    else
        grep -v '^#' "$conf" | diff <(printf '%s\n' "$after") - >/dev/null ||
            fail "$name: labcard.conf holds $(cat "$conf")"
    fi
    [ ! -e "$conf.new" ] || fail "$name: left labcard.conf.new"
    if grep -q s3cret <<<"$output"; then fail "$name: a value is quoted back: $output"; fi
    echo "ok: $name"
done
echo "PASS"
