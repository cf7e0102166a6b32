# The Windows cross build: the static Qt for mingw-w64 and wine. Source it after common.sh.

# What the Windows build and its tests need beside the Linux build's packages: the posix-threads
# mingw-w64 compiler (Qt 6 needs std::thread), wine for the tests, zstd for the Qt archive and the
# fonts the offscreen tests draw with; wixl and msitools make and read the MSI, osslsigncode signs
# it and the programs when a site gives its certificate.
LABCARD_WINDOWS_PACKAGES="g++-mingw-w64-x86-64-posix wine64 zstd fonts-wqy-zenhei wixl msitools osslsigncode"

LABCARD_QT_MINGW_VERSION=6.4.2
LABCARD_CACHE=${LABCARD_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/labcard}

# Prints the prefix of a static Qt for mingw-w64, unpacked into the cache folder from the archive
# named by LABCARD_QT_MINGW or found in ../shared/toolchains beside the project; without either it
# is built from Debian's Qt sources into the cache folder (about 45 minutes on 2 cores, once).
windows_qt_prefix() {
    local name=qt6-mingw-$LABCARD_QT_MINGW_VERSION
    local archive=${LABCARD_QT_MINGW:-$LABCARD_ROOT/../shared/toolchains/$name-static.tar.zst}
    local prefix=$LABCARD_CACHE/$name
    # Each step can fail; the caller's errexit does not reach into a command substitution.
    mkdir -p "$LABCARD_CACHE" || return 1
    if [ -f "$archive" ]; then
        local sum
        sum=$(sha256sum "$archive" | cut -d' ' -f1) || return 1
        if [ "$(cat "$prefix.ready" 2>/dev/null)" != "$sum" ]; then
            echo "Unpacking $archive into $LABCARD_CACHE" >&2
            rm -rf "$prefix" "$prefix.ready" || return 1
            tar -C "$LABCARD_CACHE" -I zstd -xf "$archive" || return 1
            echo "$sum" >"$prefix.ready"
        fi
    elif [ "$(cat "$prefix.ready" 2>/dev/null)" != built ]; then
        echo "No Qt archive for mingw-w64 ($archive): building it into $LABCARD_CACHE" >&2
        local work=$LABCARD_CACHE/qt-build
        WINQT=$work JOBS=$(nproc) bash "$LABCARD_ROOT/cmake/qt-mingw/build-qt-mingw.sh" \
            deps source configure build install >&2 || return 1
        rm -rf "$prefix" "$prefix.ready" || return 1
        mv "$work/$name" "$prefix" || return 1
        rm -rf "$work"
        echo built >"$prefix.ready"
    fi
    [ -f "$prefix/lib/cmake/Qt6/qt.toolchain.cmake" ] || {
        echo "$prefix holds no Qt for mingw-w64" >&2
        return 1
    }
    echo "$prefix"
}
