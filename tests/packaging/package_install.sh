#!/bin/sh
# Installs the built package into a throwaway root (an overlay over this machine's own file
# system, in a mount namespace of its own) and runs package_install_inside.sh there: the rights
# model the maintainer scripts set up, what ordinary users may and may not do, an upgrade that
# keeps an edited conffile, then dpkg -r and dpkg -P. Nothing reaches the machine itself.
#   package_install.sh DEB
set -eu
deb=$1
if [ "$(id -u)" != 0 ]; then
    echo "SKIP: installing a package needs root"
    exit 77
fi
[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }

work=$(mktemp -d /tmp/labcard-package-root.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/changes" "$work/root"
cp "$deb" "$work/labcard.deb"
cp "$(dirname "$0")/package_install_inside.sh" "$work/inside.sh"

# The changes go to a tmpfs of the namespace's own: it can carry an overlay's upper layer
# whatever file system /tmp is on (an overlay itself, in a container), and it is gone with the
# namespace.
unshare --mount --propagation private sh -eu -c '
    work=$1
    mount -t tmpfs tmpfs "$work/changes"
    mkdir "$work/changes/upper" "$work/changes/work"
    mount -t overlay overlay \
        -o "lowerdir=/,upperdir=$work/changes/upper,workdir=$work/changes/work" "$work/root"
    for fs in proc sys dev; do
        mount --rbind "/$fs" "$work/root/$fs"
    done
    mount -t tmpfs tmpfs "$work/root/tmp"
    mount -t tmpfs tmpfs "$work/root/run"
    cp "$work/labcard.deb" "$work/inside.sh" "$work/root/tmp/"
    exec chroot "$work/root" sh -eu /tmp/inside.sh /tmp/labcard.deb
' sh "$work"
