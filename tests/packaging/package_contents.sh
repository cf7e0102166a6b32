#!/bin/sh
# Looks into the built package: its control data (dependencies, conffiles, maintainer
# scripts), the files it installs, and its autostart entry, which must pass
# desktop-file-validate.
#   package_contents.sh DEB SOURCE_DIR
set -eu
deb=$1
source_dir=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

field() { dpkg-deb --field "$deb" "$1"; }
echo "Depends: $(field Depends)"
echo "Recommends: $(field Recommends)"
# What the programs are linked against (found by dpkg-shlibdeps), the SQL driver plugins and
# Qt's translations.
for dependency in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6sql6-sqlite \
    libqt6sql6-odbc libodbc2 libc6 qt6-translations-l10n; do
    field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$dependency" ||
        fail "Depends lacks $dependency"
done
for recommended in tdsodbc odbc-postgresql; do
    field Recommends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$recommended" ||
        fail "Recommends lacks $recommended"
done
[ "$(field Package)" = labcard ] || fail "package name $(field Package)"

dpkg-deb --control "$deb" "$work/control"
for script in postinst postrm; do
    [ -x "$work/control/$script" ] || fail "no executable $script"
    sh -n "$work/control/$script" || fail "$script is not valid sh"
done
printf '/etc/labcard/labcard.conf\n/etc/xdg/autostart/labcard.desktop\n' >"$work/expected-conffiles"
sort "$work/control/conffiles" | diff -u "$work/expected-conffiles" - || fail "conffiles differ"

dpkg-deb --contents "$deb" | awk '{print $1, $2, $6}' >"$work/listing"
for entry in \
    "-rwxr-xr-x root/root ./usr/bin/labcard" \
    "-rwxr-xr-x root/root ./usr/bin/labcard-admin" \
    "-rwxr-xr-x root/root ./usr/lib/labcard/labcard-drop" \
    "-rw-r--r-- root/root ./usr/lib/systemd/system/labcard-deliver.service" \
    "-rw-r--r-- root/root ./usr/lib/systemd/system/labcard-deliver.timer" \
    "-rw-r--r-- root/root ./usr/lib/systemd/system/labcard-deliver.path" \
    "-rw-r--r-- root/root ./etc/labcard/labcard.conf" \
    "-rw-r--r-- root/root ./etc/xdg/autostart/labcard.desktop" \
    "-rw-r--r-- root/root ./usr/share/labcard/schema/sqlite.sql" \
    "-rw-r--r-- root/root ./usr/share/labcard/schema/postgresql.sql" \
    "-rw-r--r-- root/root ./usr/share/labcard/schema/sqlserver.sql" \
    "-rw-r--r-- root/root ./usr/share/labcard/schema/README.md" \
    "-rw-r--r-- root/root ./usr/share/man/man1/labcard-admin.1" \
    "-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/labcard.png" \
    "-rw-r--r-- root/root ./usr/share/doc/labcard/README.md"; do
    grep -qxF -- "$entry" "$work/listing" || fail "package lacks: $entry"
done
# The store is the maintainer scripts' to make, with the rights model's owner and group.
! grep -q '/var/lib/labcard' "$work/listing" || fail "the package ships /var/lib/labcard"

dpkg-deb --extract "$deb" "$work/root"
desktop-file-validate "$work/root/etc/xdg/autostart/labcard.desktop" ||
    fail "the autostart entry does not pass desktop-file-validate"
grep -qx 'Exec=labcard' "$work/root/etc/xdg/autostart/labcard.desktop" ||
    fail "the autostart entry does not start labcard"
cmp -s "$work/root/etc/labcard/labcard.conf" "$source_dir/packaging/debian/labcard.conf" ||
    fail "the sample settings differ from packaging/debian/labcard.conf"
# The stripped programs still run: the admin tool's help needs no settings.
"$work/root/usr/bin/labcard-admin" --help | grep -q 'usage: labcard-admin' ||
    fail "labcard-admin --help"

[ "$failures" = 0 ] || exit 1
echo "package $deb: control data, files and autostart entry as expected"
