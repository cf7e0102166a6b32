# Starts the services the tests need, each stopped again when the calling shell exits.
# Source it after common.sh. start_postgres exports LABCARD_TEST_PG_ODBC; start_xvfb exports DISPLAY.

_labcard_cleanup=()
_labcard_on_exit() {
    for cmd in "${_labcard_cleanup[@]}"; do eval "$cmd" || true; done
}
trap _labcard_on_exit EXIT

_pg_bin() {
    ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1
}

# A throw-away PostgreSQL server on loopback, in a temporary data folder. LABCARD_TEST_PG_OPTIONS
# adds server settings (e.g. "-c max_connections=20").
start_postgres() {
    local bin port=${LABCARD_TEST_PG_PORT:-55432} dir run_as=()
    bin=$(_pg_bin)
    dir=$(mktemp -d /tmp/labcard-pg.XXXXXX)
    if [ "$(id -u)" = 0 ]; then
        chown postgres: "$dir"
        run_as=(runuser -u postgres --)
    fi
    local password
    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    echo "$password" >"$dir/pw"
    [ "$(id -u)" = 0 ] && chown postgres: "$dir/pw"
    "${run_as[@]}" "$bin/initdb" -D "$dir/data" -A scram-sha-256 --username=labcard_owner \
        --pwfile="$dir/pw" -E UTF8 --locale=C.UTF-8 >/dev/null
    rm -f "$dir/pw"
    "${run_as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $dir ${LABCARD_TEST_PG_OPTIONS:-}" start >/dev/null
    _labcard_cleanup+=("${run_as[*]} $bin/pg_ctl -D $dir/data -m immediate stop >/dev/null; rm -rf $dir")
    PGPASSWORD=$password "$bin/psql" -h 127.0.0.1 -p "$port" -U labcard_owner -d postgres -q \
        -c "create database labcard_test" >/dev/null
    export LABCARD_TEST_PG_ODBC="DRIVER={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;Database=labcard_test;UID=labcard_owner;PWD=$password"
    export LABCARD_TEST_PG_PSQL="$bin/psql -h 127.0.0.1 -p $port -U labcard_owner -d labcard_test"
    export PGPASSWORD=$password
    echo "PostgreSQL test server on 127.0.0.1:$port"
}

# An X server for the desktop end-to-end checks, at a 1920 x 1080 screen. -noreset: an X server
# that resets when its last client leaves refuses the next one for a moment.
start_xvfb() {
    local display=${LABCARD_TEST_DISPLAY:-:97}
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    local pid=$!
    _labcard_cleanup+=("kill $pid")
    for _ in $(seq 50); do
        xdpyinfo -display "$display" >/dev/null 2>&1 && break
        sleep 0.1
    done
    export DISPLAY=$display
    echo "Xvfb on $display"
}
