#!/usr/bin/env bash
# The MSI as a lab administrator deploys it, under wine on the X server: a silent install with the
# settings as properties configures the computer (files, labcard.conf, the Run key, the offline
# folders and their rights, the delivery tasks, the unit and the machine key's rights); the
# tables wine does not act on are read from the package; labcard.exe started from the installed
# place registers; an upgrade to a higher version keeps an edited labcard.conf; uninstall removes
# the programs and keeps labcard.conf and the offline folder.
#   msi_under_wine.sh WINE64 MSI BUILD_DIR WORK_DIR
# BUILD_DIR is the cross build the MSI came from: the upgrade's MSI is made from it with a higher
# version by packaging/windows/make-msi.sh. Needs what registration_under_wine.sh needs.
set -euo pipefail
msi=$2 build=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_steps.sh"
require_display
for tool in msiinfo xdotool sqlite3; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done

rm -rf "$work"
mkdir -p "$work"
started=$(date +%s)
wine_fresh_prefix "$1" "$work"

program_dir=$WINEPREFIX/drive_c/Program\ Files/labcard
offline_dir=$WINEPREFIX/drive_c/ProgramData/labcard/offline
tasks_dir=$WINEPREFIX/drive_c/windows/system32/tasks
admin_exe='C:\Program Files\labcard\labcard-admin.exe'
password='Pa55-word-never-logged'

# Prints the value of a property of an MSI file.
msi_property() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v p="$2" '$1 == p {print $2}'; }
# Whether the Uninstall key of a product code is there.
product_registered() {
    "$WINE" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" \
        >/dev/null 2>&1
}
run_key() {
    "$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' /v labcard 2>/dev/null |
        tr -d '\r' | awk '$1 == "labcard" {sub(/^.*REG_SZ +/, ""); print}'
}
msiexec() {
    local log=$1
    shift
    "$WINE" msiexec "$@" /qn /l*v "$(windows_path "$work/$log")" ||
        fail "msiexec $* ended with $? (log: $work/$log)"
}

echo "== the package's own tables"
# Wine does not act on these: the password stays out of the log, the administrator's properties
# reach the part that runs as SYSTEM, and the settings step's command line is hidden.
hidden=$(msi_property "$msi" MsiHiddenProperties)
[[ ";$hidden;" == *";CONNECTIONSTRING;"* ]] || fail "MsiHiddenProperties is '$hidden'"
secure=$(msi_property "$msi" SecureCustomProperties)
for property in DATABASE CONNECTIONSTRING SETTINGSFILE UNITCODE MACHINEKEYGROUP OFFLINEQUEUE \
    SESSIONEND; do
    [[ ";$secure;" == *";$property;"* ]] || fail "$property is not a secure property: '$secure'"
done
apply_type=$(msiinfo export "$msi" CustomAction | tr -d '\r' |
    awk -F'\t' '$1 == "LabcardInstallApply" {print $2}')
((apply_type & 0x2000)) || fail "the settings step's command line is logged (type $apply_type)"
((apply_type & 0x800)) || fail "the settings step runs as the user (type $apply_type)"
# (Whole outputs into grep: with pipefail, grep -q leaving early fails the pipe.)
upgrade=$(msiinfo export "$msi" Upgrade)
grep -q WIX_UPGRADE_DETECTED <<<"$upgrade" || fail "no major upgrade row"
echo "hidden: $hidden; settings step type $apply_type; upgrade row there"

echo "== install with the settings as properties"
msiexec install.log /i "$(windows_path "$msi")" DATABASE=sqlserver \
    "CONNECTIONSTRING=Provider=SQLOLEDB.1;Password=$password;User ID=labcard_station;Initial Catalog=sjdj;Data Source=DBHOST" \
    REGISTRATIONPAGEURL=https://example.org/register OFFLINEQUEUE=on SESSIONEND=on UNITCODE=1001 \
    MACHINEKEYGROUP=Users
for file in labcard.exe labcard-admin.exe README.txt labcard.conf.sample schema/README.md \
    schema/sqlserver.sql schema/postgresql.sql schema/sqlite.sql; do
    [ -f "$program_dir/$file" ] || fail "$file was not installed"
done
conf=$program_dir/labcard.conf
[ -f "$conf" ] || fail "no labcard.conf"
for line in Database=sqlserver "ConnectionString=Provider=SQLOLEDB.1;Password=$password;" \
    RegistrationPageUrl=https://example.org/register OfflineQueue=on SessionEnd=on; do
    grep -qF "$line" "$conf" || fail "labcard.conf lacks '$line': $(cat "$conf")"
done
! grep -qE '^(SqlitePath|OdbcDriver|BrowserCommand)=' "$conf" || fail "empty properties written"
# Wine's log lists every property at the end, hidden ones too (Windows puts stars there for
# MsiHiddenProperties, checked above); anywhere else the password must not show.
leaks=$(grep -F "$password" "$work/install.log" || true)
if [ -n "$leaks" ] && grep -vq '^Property([SC]): CONNECTIONSTRING = ' <<<"$leaks"; then
    fail "the password is in the install log: $(grep -nF "$password" "$work/install.log")"
fi
[ "$(run_key)" = '"C:\Program Files\labcard\labcard.exe"' ] || fail "the Run key holds '$(run_key)'"
[ "$(machine_value dwid)" = "0x3e9" ] || fail "dwid is '$(machine_value dwid)', not 1001"
[ -d "$offline_dir/drop" ] || fail "no offline drop folder"
for task in labcard-deliver labcard-deliver-asked; do
    # Wine keeps a task's description and settings, not its triggers, account or program.
    grep -qF 'labcard: delivers the registrations' "$tasks_dir/$task" 2>/dev/null ||
        fail "no task $task"
done
rights=$("$WINE" "$admin_exe" install show | tr -d '\r')
echo "$rights"
# Wine keeps a key's rights but not a folder's (it shows rights made from the Unix mode): the
# folders' rights are set without an error (their SDDL parsed), and shown above.
grep -q 'quorin (32-bit): .*(A;OICI;KA;;;BU)' <<<"$rights" || fail "Users may not write the key"
first_product=$(msi_property "$msi" ProductCode)
product_registered "$first_product" || fail "the product is not registered"
echo "installed: files, labcard.conf, Run key, unit 1001, offline folders, tasks, rights"

echo "== an edited labcard.conf, and a registration from the installed labcard.exe"
db=$WINEPREFIX/drive_c/ProgramData/labcard/labcard.db
cat >"$conf" <<'CONF'
# edited by the administrator
Database=sqlite
SqlitePath=C:\ProgramData\labcard\labcard.db
RegistrationPageUrl=http://platform.example/reg
BrowserCommand=cmd.exe /c rem %u
CONF
cp "$conf" "$work/edited.conf"
"$WINE" "$admin_exe" init >/dev/null
"$WINE" "$admin_exe" unit add 1001 --name "示范学校" --classes "一班,二班" --custom1 "学号" \
    --start-page "http://platform.example/start" >/dev/null
"$WINE" 'C:\Program Files\labcard\labcard.exe' &
labcard=$!
register_on_lock_screen "$labcard" "$db"
kill "$labcard" 2>/dev/null || true
wait "$labcard" 2>/dev/null || true

echo "== upgrade to a higher version, given the first install's properties again"
# The edited settings name the embedded database, whose file students hand their registrations
# over to the delivery tasks for: the upgrade keeps the tasks, without OfflineQueue=on.
bash "$here/../../packaging/windows/make-msi.sh" "$build" "$work/next.msi" 99.0.0 >/dev/null
msiexec upgrade.log /i "$(windows_path "$work/next.msi")" DATABASE=sqlserver \
    "CONNECTIONSTRING=Provider=SQLOLEDB.1;Password=$password;Data Source=DBHOST" UNITCODE=1001
cmp -s "$conf" "$work/edited.conf" || fail "the upgrade changed labcard.conf: $(cat "$conf")"
product_registered "$(msi_property "$work/next.msi" ProductCode)" || fail "the new version is not registered"
if product_registered "$first_product"; then fail "the old version is still registered"; fi
[ -f "$program_dir/labcard.exe" ] || fail "labcard.exe is gone after the upgrade"
[ -n "$(run_key)" ] || fail "the Run key is gone after the upgrade"
[ "$(sqlite3 "$db" 'select count(*) from jl')" = 1 ] || fail "the registration is gone"
for task in labcard-deliver labcard-deliver-asked; do
    [ -f "$tasks_dir/$task" ] || fail "no task $task after the upgrade"
done
echo "upgraded: labcard.conf as edited, programs, Run key and tasks in place"

echo "== uninstall"
touch "$offline_dir/drop/undelivered"
msiexec uninstall.log /x "$(windows_path "$work/next.msi")"
for file in labcard.exe labcard-admin.exe README.txt schema/sqlite.sql; do
    [ ! -e "$program_dir/$file" ] || fail "$file is still there after uninstall"
done
[ -z "$(run_key)" ] || fail "the Run key is still there"
cmp -s "$conf" "$work/edited.conf" || fail "uninstall did not keep labcard.conf"
[ -f "$offline_dir/drop/undelivered" ] || fail "uninstall did not keep the offline folder"
for task in labcard-deliver labcard-deliver-asked; do
    [ ! -e "$tasks_dir/$task" ] || fail "task $task is still there"
done
echo "uninstalled: programs, Run key and tasks gone; labcard.conf and offline folder kept"

echo "== install again without starting at logon"
msiexec reinstall.log /i "$(windows_path "$msi")" AUTOSTART=0 DATABASE=sqlserver
[ -f "$program_dir/labcard.exe" ] || fail "labcard.exe was not installed again"
[ -z "$(run_key)" ] || fail "AUTOSTART=0 left the Run key: $(run_key)"
cmp -s "$conf" "$work/edited.conf" || fail "installing again replaced the kept labcard.conf"
echo "installed again: no Run key, the kept labcard.conf in use"
echo "PASS in $(($(date +%s) - started)) s"
