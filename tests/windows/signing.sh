#!/usr/bin/env bash
# The MSI and the zip made with a site's certificate (a throw-away one made here with openssl):
# labcard.exe and labcard-admin.exe are signed before they are packed, the MSI after, and each
# signature verifies against that certificate with the file's digest matching; a changed byte is
# caught. A wrong password stops the build; without a certificate one line says nothing is signed.
#   signing.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1 work=$2
make_msi=$(cd "$(dirname "$0")/../../packaging/windows" && pwd)/make-msi.sh
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in openssl osslsigncode msiextract unzip; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done
rm -rf "$work"
mkdir -p "$work"
cd "$work"

openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
    -subj "/CN=labcard test signing" -addext extendedKeyUsage=codeSigning 2>/dev/null
openssl pkcs12 -export -inkey key.pem -in cert.pem -out site.p12 -passout pass:'site pass;1'

# verified FILE: the signature is there, made by this certificate, over the file as it is.
verified() {
    local report
    report=$(osslsigncode verify -CAfile cert.pem -in "$1" 2>&1) || {
        echo "$report" >&2
        return 1
    }
    grep -q 'Subject: /CN=labcard test signing' <<<"$report" &&
        ! grep -q MISMATCH <<<"$report" && grep -q '^Succeeded' <<<"$report"
}

LABCARD_SIGN_PKCS12=$work/site.p12 LABCARD_SIGN_PASSWORD='site pass;1' \
    bash "$make_msi" "$build" "$work/signed.msi" 0.1.0 >make.log ||
    fail "make-msi.sh with a certificate: $(cat make.log)"
msiextract -C packed signed.msi >/dev/null
for file in signed-stage/labcard.exe signed-stage/labcard-admin.exe signed.msi \
    packed/labcard/labcard.exe packed/labcard/labcard-admin.exe; do
    verified "$file" || fail "$file is not signed by the site's certificate"
done
echo "signed and verified: the two programs, in the stage and inside the MSI, and the MSI"

LABCARD_SIGN_PKCS12=$work/site.p12 LABCARD_SIGN_PASSWORD='site pass;1' \
    cpack -G ZIP -B "$work/zip" --config "$build/CPackConfig.cmake" >cpack.log ||
    fail "cpack with a certificate: $(cat cpack.log)"
unzip -q -d zipped zip/labcard-*-win64.zip
for file in zipped/*/labcard.exe zipped/*/labcard-admin.exe; do
    verified "$file" || fail "$file in the zip is not signed by the site's certificate"
done
echo "signed and verified: the two programs in the zip"

cp signed-stage/labcard-admin.exe changed.exe
printf 'X' | dd of=changed.exe bs=1 seek=4096 conv=notrunc 2>/dev/null
if verified changed.exe 2>/dev/null; then fail "a changed program still verifies"; fi

if LABCARD_SIGN_PKCS12=$work/site.p12 LABCARD_SIGN_PASSWORD=wrong \
    bash "$make_msi" "$build" "$work/wrong.msi" 0.1.0 >wrong.log 2>&1; then
    fail "a wrong password made an MSI"
fi
[ ! -e wrong.msi ] || fail "a wrong password left an MSI"

env -u LABCARD_SIGN_PKCS12 bash "$make_msi" "$build" "$work/plain.msi" 0.1.0 >plain.log
[ "$(grep -c '^not signed' plain.log)" = 2 ] || fail "no 'not signed' lines: $(cat plain.log)"
if osslsigncode verify -in plain.msi >/dev/null 2>&1; then fail "plain.msi carries a signature"; fi
echo "PASS"
