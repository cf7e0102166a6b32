# Shared by scripts/demo and scripts/test. Source it; it defines functions only.

LABCARD_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# What building and running labcard needs.
LABCARD_BUILD_PACKAGES="build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools \
libqt6sql6-sqlite libqt6sql6-odbc unixodbc unixodbc-dev tdsodbc odbc-postgresql libgl-dev \
libxcb1-dev fonts-wqy-zenhei fonts-arphic-ukai xdg-utils qt6-l10n-tools \
qt6-translations-l10n"
# What the tests need besides: the PostgreSQL server, an X server, the openbox window manager for
# the desktop test, the weston compositor and Xwayland for the Wayland test, the Windows cross
# compiler and wine for the Windows-only code, Google Benchmark, picture tools for screenshots,
# the checker of the package's autostart entry, and python3, whose csv module reads an export as a
# spreadsheet program does.
LABCARD_TEST_PACKAGES="postgresql python3 xvfb xauth x11-utils x11-xserver-utils xdotool openbox imagemagick sqlite3 \
weston xwayland g++-mingw-w64-x86-64 wine64 libbenchmark-dev desktop-file-utils clang-format clang-tidy"

# apt-get waits up to 10 minutes for the package database rather than failing at once: on a fresh
# machine unattended-upgrades holds its lock for a while after boot.
LABCARD_APT_WAIT="-o DPkg::Lock::Timeout=600"

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the named Debian packages that are not installed yet.
install_missing() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get $LABCARD_APT_WAIT update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get $LABCARD_APT_WAIT install -y -qq \
            --no-install-recommends "${missing[@]}"
    fi
}

# configure_and_build BUILD_DIR [cmake options...]
configure_and_build() {
    local dir=$1
    shift
    cmake -S "$LABCARD_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir"
}
