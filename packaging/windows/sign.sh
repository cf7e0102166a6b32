# shellcheck shell=bash
# Authenticode signing of the Windows files with a site's own certificate. Source it.
#   sign_windows_files FILE...
# LABCARD_SIGN_PKCS12: the certificate and key (.p12/.pfx); LABCARD_SIGN_PASSWORD: its password,
# handed to osslsigncode through a pipe, never on its command line; LABCARD_SIGN_TIMESTAMP: an
# RFC 3161 time-stamping server (optional; without it the signature ends with the certificate).
# Without LABCARD_SIGN_PKCS12 the files stay unsigned and one line says so.
sign_windows_files() {
    if [ -z "${LABCARD_SIGN_PKCS12:-}" ]; then
        echo "not signed (no LABCARD_SIGN_PKCS12): $(basename -a "$@" | tr '\n' ' ')"
        return 0
    fi
    [ -r "$LABCARD_SIGN_PKCS12" ] || {
        echo "LABCARD_SIGN_PKCS12: $LABCARD_SIGN_PKCS12 cannot be read" >&2
        return 1
    }
    local file timestamp=()
    [ -n "${LABCARD_SIGN_TIMESTAMP:-}" ] && timestamp=(-ts "$LABCARD_SIGN_TIMESTAMP")
    for file in "$@"; do
        rm -f "$file.signed"
        osslsigncode sign -pkcs12 "$LABCARD_SIGN_PKCS12" \
            -readpass <(printf '%s' "${LABCARD_SIGN_PASSWORD:-}") \
            -h sha256 -n labcard "${timestamp[@]}" -in "$file" -out "$file.signed" >/dev/null || {
            rm -f "$file.signed"
            echo "signing $file failed" >&2
            return 1
        }
        mv "$file.signed" "$file"
        echo "signed $(basename "$file")"
    done
}
