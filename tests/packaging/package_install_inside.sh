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
expect_rights /var/lib/labcard "root:labcard 2755"
expect_rights $store "root:labcard 664"
expect_rights $store.lock "root:labcard 660"
expect_rights /etc/labcard/labcard.conf "root:root 644"
[ -x /usr/bin/labcard ] || fail "no /usr/bin/labcard"
man -w labcard-admin >/dev/null 2>&1 || [ -f /usr/share/man/man1/labcard-admin.1 ] ||
    fail "no man page for labcard-admin"

offline=/var/lib/labcard/offline
helper=/usr/lib/labcard/labcard-drop
expect_rights $offline "root:root 755"
expect_rights $offline/drop "root:labcard-drop 1770"
expect_rights $helper "root:labcard-drop 2755"
[ ! -e $offline/queue.db ] || fail "the package made a queue users could reach"

useradd -M -N -g users student
useradd -M -N -g users -G labcard monitor

echo "== the rights model"
# An administrator enrols the computer; a member of labcard changes the computer number.
labcard-admin machine set-unit 1001 || fail "root cannot enrol"
as monitor labcard-admin machine set-computer-no PC-7 || fail "a member cannot set the number"
[ "$(labcard-admin machine show)" = "$(printf 'dwid: 1001\nregjsjbh: "PC-7"')" ] ||
    fail "after the member's write: $(labcard-admin machine show)"
# A member's write goes into root's file: the store stays root's and the group's.
expect_rights $store "root:labcard 664"
expect_rights $store.new "root:labcard 664"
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

echo "== the offline queue: each user hands registrations over, nobody reaches another's"
useradd -M -N -g users other
registration() { # NAME
    printf 'labcard-drop 1\nid %s\ntime %s\ndwid 1001\nip 10.0.0.7\nmac 00-1A\nclass %%E4%%B8%%80\njsjbh A7\nname %s\nzdy1 \nzdy2 \nend\n' \
        "$(cat /proc/sys/kernel/random/uuid)" "$(date '+%Y-%m-%d %H:%M:%S')" "$1"
}
registration victim | as student $helper put || fail "a student cannot hand a registration over"
victim_file=$(ls $offline/drop/*.reg)
expect_rights "$victim_file" "student:labcard-drop 600"
# Another user can neither list, read, change nor remove it, nor put a file of their own there.
as other ls $offline/drop >/dev/null 2>&1 && fail "another user lists the drop folder"
as other cat "$victim_file" >/dev/null 2>&1 && fail "another user reads a handed-over registration"
as other sh -c "echo forged >>$victim_file" 2>/dev/null && fail "another user changes it"
as other rm -f "$victim_file" 2>/dev/null || true
[ -e "$victim_file" ] || fail "another user removed a handed-over registration"
as other touch $offline/drop/planted 2>/dev/null && fail "another user made a file in the drop folder"
# ... and even its maker cannot reach it once handed over.
as student sh -c "echo changed >>$victim_file" 2>/dev/null && fail "the maker changes a handed-over file"
# A helper killed (kill -9) while it is handed a registration leaves nothing behind, and the
# next user's registration goes in as ever.
mkfifo /tmp/stalled
as student $helper put </tmp/stalled &
stalled=$!
exec 3>/tmp/stalled
printf 'labcard-drop 1\n' >&3
sleep 0.3
kill -9 $stalled
wait $stalled 2>/dev/null || true
exec 3>&-
[ "$(ls $offline/drop | wc -l)" = 1 ] || fail "a killed helper left: $(ls $offline/drop)"
# The helper takes only the format, and only a share per user.
if printf 'create trigger x' | as other $helper put 2>/dev/null; then
    fail "the helper took something that is no registration"
fi
i=1
while [ $i -lt 50 ]; do
    registration "s$i" | as student $helper put || fail "the student's registration $i was refused"
    i=$((i + 1))
done
if message=$(registration one-more | as student $helper put 2>&1); then
    fail "a user handed over more than the share"
fi
case $message in *"already has 50"*) ;; *) fail "share refusal without its reason: $message" ;; esac
registration other | as other $helper put || fail "one user's full share stops another user"
[ "$(as other $helper count)" = 51 ] || fail "count: $(as other $helper count)"
as other $helper kick || fail "a user cannot ask for a delivery"
# The delivery part (root) picks everything up; users may read what it publishes, not change it.
labcard-admin queue deliver >/dev/null 2>&1 || fail "labcard-admin queue deliver failed"
[ -z "$(ls -A $offline/drop)" ] || fail "left in the drop folder: $(ls -A $offline/drop)"
labcard-admin queue show | grep -q '51 waiting' || fail "queue show: $(labcard-admin queue show)"
expect_rights $offline/queue.db "root:root 600"
expect_rights $offline/waiting "root:root 644"
[ "$(as student cat $offline/waiting)" = 51 ] || fail "the waiting count is not 51"
as student cat $offline/queue.db >/dev/null 2>&1 && fail "a user reads the system queue"
as student sh -c "echo 0 >$offline/waiting" 2>/dev/null && fail "a user changes the waiting count"
as student sh -c "echo x >$offline/profile" 2>/dev/null && fail "a user writes the kept profile"
# The file system is not filled through the queue: the drop files are their users' own.
if as student dd if=/dev/zero of=$offline/queue.db-journal bs=1M count=1 2>/dev/null; then
    fail "a user writes into the offline folder"
fi

echo "== a member who leaves the group keeps nothing of the store"
as monitor labcard-admin machine set-computer-no PC-9 || fail "a member cannot set the number"
expect_rights $store "root:labcard 664"
gpasswd -d monitor labcard >/dev/null
as monitor labcard-admin machine set-computer-no PC-X 2>/dev/null &&
    fail "a former member still writes the store"
as monitor sh -c "echo '\"regjsjbh\"=\"PC-X\"' >>$store" 2>/dev/null &&
    fail "a former member still writes into the store"
as monitor chmod 666 $store 2>/dev/null && fail "a former member still changes the store's rights"
as monitor sh -c "echo x >$store.new" 2>/dev/null && fail "a former member still writes the copy file"
# Nor could a member put a file of their own in the store's place, to keep it after leaving.
gpasswd -a monitor labcard >/dev/null
as monitor sh -c "cat $store >/var/lib/labcard/own.reg" 2>/dev/null &&
    fail "a member makes files in the store's folder"
gpasswd -d monitor labcard >/dev/null
expect_rights $store "root:labcard 664"
[ "$(labcard-admin machine show)" = "$(printf 'dwid: 1001\nregjsjbh: "PC-9"')" ] ||
    fail "after the former member's tries: $(labcard-admin machine show)"
# A store that an earlier labcard left to a member (who then opened it to everyone) is taken
# back by root's next write ...
chown monitor $store $store.new
chmod 666 $store $store.new
labcard-admin machine set-computer-no PC-8 || fail "root cannot write a member's store"
expect_rights $store "root:labcard 664"
expect_rights $store.new "root:labcard 664"
expect_rights $store.lock "root:labcard 660"
as monitor chmod 666 $store 2>/dev/null && fail "the former owner still changes the store's rights"
# ... and by the upgrade below, as is the folder an earlier package let the group write.
chown monitor $store $store.new $store.lock
chmod 666 $store $store.new
chmod 2775 /var/lib/labcard
# A member again for the checks below (a member owns nothing of the store either).
gpasswd -a monitor labcard >/dev/null

echo "== dpkg -i again: an edited conffile stays, so do the store and its rights"
echo "# changed by the administrator" >>/etc/labcard/labcard.conf
# A queue from the days when every user could write it becomes root's alone.
chmod 0666 $offline/queue.db
dpkg -i "$deb" </dev/null
expect_rights $offline/queue.db "root:root 600"
labcard-admin queue show | grep -q '51 waiting' || fail "the upgrade lost queued registrations"
grep -q 'changed by the administrator' /etc/labcard/labcard.conf || fail "the edited conffile was replaced"
grep -q 'PC-8' $store || fail "the store lost its values"
# The store is root's again, with the package's rights; so are its copy file, its lock and
# its folder.
expect_rights /var/lib/labcard "root:labcard 2755"
expect_rights $store "root:labcard 664"
expect_rights $store.new "root:labcard 664"
expect_rights $store.lock "root:labcard 660"
as monitor chmod 666 $store 2>/dev/null && fail "the store's former owner still changes its rights"
[ "$(labcard-admin machine show)" = "$(printf 'dwid: 1001\nregjsjbh: "PC-8"')" ] ||
    fail "after the upgrade: $(labcard-admin machine show)"

echo "== the embedded default: a student registers with no right over the database"
db=/var/lib/labcard/labcard.db
labcard-admin init >/dev/null || fail "root cannot make the embedded database"
expect_rights $db "root:labcard 640"
labcard-admin unit add 1001 --name School --classes A >/dev/null || fail "root cannot add a unit"
# The system's round delivers what waited and keeps the unit's profile for the users.
labcard-admin queue deliver | grep -q '51 delivered' || fail "the round did not deliver into $db"
report=$(as student labcard-admin check 2>&1) || fail "check as a student: $report"
case $report in
*"labcard hands the registrations to the system's delivery part"*"keeps the profile of unit 1001"*) ;;
*) fail "check does not tell the student's way: $report" ;;
esac
registration through-the-system | as student $helper put || fail "a student cannot register"
labcard-admin queue deliver >/dev/null || fail "the round after the student's registration"
labcard-admin records list | grep -q 'through-the-system' || fail "the student's row is missing"
as student cat $db >/dev/null 2>&1 && fail "a student reads the registrations"
as monitor sh -c "echo x >>$db" 2>/dev/null && fail "a member of labcard changes the registrations"
as student labcard-admin machine set-unit 1002 >/dev/null 2>&1 && fail "a student changed the unit"

echo "== dpkg -r: the programs go, the settings and the store stay"
dpkg -r labcard </dev/null
[ ! -e /usr/bin/labcard ] || fail "/usr/bin/labcard left after dpkg -r"
[ -f /etc/labcard/labcard.conf ] || fail "dpkg -r removed the settings"
grep -q 'PC-8' $store || fail "dpkg -r removed the store"

echo "== dpkg -P: the settings and the store go, a database file stays"
dpkg -P labcard </dev/null
[ ! -e /etc/labcard ] || fail "/etc/labcard left after dpkg -P"
[ ! -e /etc/xdg/autostart/labcard.desktop ] || fail "the autostart entry left after dpkg -P"
[ ! -e $store ] && [ ! -e $store.lock ] && [ ! -e $store.new ] || fail "the store left after dpkg -P"
[ -e /var/lib/labcard/labcard.db ] || fail "dpkg -P removed the database file"

[ "$failures" = 0 ] || exit 1
echo "installed, used, upgraded, removed and purged as expected"
