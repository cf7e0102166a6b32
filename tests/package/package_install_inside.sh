#!/bin/sh
# Runs as root inside the throwaway root of package_install.sh.
#   package_install_inside.sh DEB
set -eu
deb=$1
store=/var/lib/labcard/machine.reg
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
expect_rights() { # PATH "OWNER:GROUP MODE"
    seen=$(stat -c '%U:%G %a' "$1" 2>&1) || true
    [ "$seen" = "$2" ] || fail "$1 is $seen, expected $2"
}
# Runs a command as an ordinary user: student is in no group of labcard's, monitor is in the
# group labcard.
as() {
    user=$1
    shift
    setpriv --reuid="$user" --regid=users --init-groups "$@"
}

# This machine may carry labcard already (a test that installs it for real): start afresh.
dpkg -P labcard >/dev/null 2>&1 || true
rm -rf /var/lib/labcard /etc/labcard

echo "== dpkg -i"
dpkg -i "$deb" </dev/null
getent group labcard >/dev/null || fail "no group labcard"
expect_rights /var/lib/labcard "root:labcard 2775"
expect_rights $store "root:labcard 664"
expect_rights $store.lock "root:labcard 660"
expect_rights /etc/labcard/labcard.conf "root:root 644"
[ -x /usr/bin/labcard ] || fail "no /usr/bin/labcard"
man -w labcard-admin >/dev/null 2>&1 || [ -f /usr/share/man/man1/labcard-admin.1 ] ||
    fail "no man page for labcard-admin"

expect_rights /var/lib/labcard/offline "root:root 755"
expect_rights /var/lib/labcard/offline/queue.db "root:root 666"
expect_rights /var/lib/labcard/offline/queue.db-journal "root:root 666"

useradd -M -N -g users student
useradd -M -N -g users -G labcard monitor

echo "== the rights model"
# An administrator enrols the computer; a member of labcard changes the computer number.
labcard-admin machine set-unit 1001 || fail "root cannot enrol"
as monitor labcard-admin machine set-computer-no PC-7 || fail "a member cannot set the number"
[ "$(labcard-admin machine show)" = "$(printf 'dwid: 1001\nregjsjbh: "PC-7"')" ] ||
    fail "after the member's write: $(labcard-admin machine show)"
# A member's write keeps the store the group's (the file is replaced, so it is the member's).
expect_rights $store "monitor:labcard 664"
# Anyone else may read the store, not write it, and is told why.
[ "$(as student labcard-admin machine show)" = "$(labcard-admin machine show)" ] ||
    fail "an ordinary user cannot read the store"
if refusal=$(as student labcard-admin machine set-computer-no X 2>&1); then
    fail "an ordinary user outside the group wrote the store"
fi
case $refusal in
*"machine.reg: Permission denied"*) ;;
*) fail "refusal without its reason: $refusal" ;;
esac
# ... and cannot even open the lock, so cannot hold the writers up.
if as student sh -c "exec 3<$store.lock" 2>/dev/null; then
    fail "an ordinary user can open the store's lock"
fi
grep -q 'PC-7' $store || fail "the refused write changed the store"
labcard-admin machine set-computer-no PC-8 || fail "root cannot write after a member"

echo "== the settings file"
# The package's own settings pass the rights check (labcard-admin then fails only for the
# missing embedded database) ...
if message=$(as student labcard-admin unit list 2>&1); then :; fi
case $message in
*refused*) fail "the package's settings file is refused: $message" ;;
esac
# ... one that others may change is refused.
chmod 0666 /etc/labcard/labcard.conf
if message=$(as student labcard-admin unit list 2>&1); then :; fi
case $message in
*"/etc/labcard/labcard.conf: the installation settings file is refused"*) ;;
*) fail "a world-writable settings file was not refused: $message" ;;
esac
chmod 0644 /etc/labcard/labcard.conf

echo "== dpkg -i again: an edited conffile stays, so do the store and its rights"
echo "# changed by the administrator" >>/etc/labcard/labcard.conf
dpkg -i "$deb" </dev/null
grep -q 'changed by the administrator' /etc/labcard/labcard.conf || fail "the edited conffile was replaced"
grep -q 'PC-8' $store || fail "the store lost its values"
# The lock follows the store, which the member's write left to the member.
expect_rights $store.lock "monitor:labcard 660"

echo "== the offline queue: every user's labcard may write it, nobody may swap it"
# drop opens the queue for writing (and makes its tables); only the unknown id is refused.
for user in student monitor; do
    if refusal=$(as $user labcard-admin queue drop no-such-id 2>&1); then
        fail "$user dropped a registration that does not exist"
    fi
    case $refusal in
    *"no queued registration has the id"*) ;;
    *) fail "$user cannot write the offline queue: $refusal" ;;
    esac
done
expect_rights /var/lib/labcard/offline/queue.db "root:root 666"
expect_rights /var/lib/labcard/offline/queue.db-journal "root:root 666"
if as student touch /var/lib/labcard/offline/other 2>/dev/null; then
    fail "an ordinary user made a file in the offline folder"
fi

echo "== dpkg -r: the programs go, the settings and the store stay"
touch /var/lib/labcard/labcard.db
dpkg -r labcard </dev/null
[ ! -e /usr/bin/labcard ] || fail "/usr/bin/labcard left after dpkg -r"
[ -f /etc/labcard/labcard.conf ] || fail "dpkg -r removed the settings"
grep -q 'PC-8' $store || fail "dpkg -r removed the store"

echo "== dpkg -P: the settings and the store go, a database file stays"
dpkg -P labcard </dev/null
[ ! -e /etc/labcard ] || fail "/etc/labcard left after dpkg -P"
[ ! -e /etc/xdg/autostart/labcard.desktop ] || fail "the autostart entry left after dpkg -P"
[ ! -e $store ] && [ ! -e $store.lock ] || fail "the store left after dpkg -P"
[ -e /var/lib/labcard/labcard.db ] || fail "dpkg -P removed the database file"

[ "$failures" = 0 ] || exit 1
echo "installed, used, upgraded, removed and purged as expected"
