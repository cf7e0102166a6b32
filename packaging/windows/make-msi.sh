#!/usr/bin/env bash
# Makes the Windows installer from a cross build:
#   make-msi.sh BUILD_DIR OUTPUT.msi VERSION
# The programs and files are installed (stripped) into a folder laid out as the zip is, signed
# when a certificate is given, packed by wixl from labcard.wxs, and the MSI is signed in turn.
# VERSION is MSI's a.b.c; a higher one upgrades an installed labcard.
#
# Signing (osslsigncode): LABCARD_SIGN_PKCS12 names a .p12/.pfx file with the certificate and its
# key, LABCARD_SIGN_PASSWORD holds its password (never put on a command line), and
# LABCARD_SIGN_TIMESTAMP may name an RFC 3161 time-stamping server. Without a certificate nothing
# is signed and one line says so.
set -euo pipefail
build=$1 output=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/sign.sh"

stage=${output%.msi}-stage
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" --strip >/dev/null

sign_windows_files "$stage/labcard.exe" "$stage/labcard-admin.exe"

# wixl takes the files' paths relative to the folder it runs in.
rm -f "$output"
(cd "$stage" && wixl -a x64 -D Version="$version" -o "$output.tmp" "$here/labcard.wxs")
# The properties an administrator passes reach the part of the installation that runs as SYSTEM
# only when listed as secure; wixl writes the row with its own two.
secure="WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED"
secure+=";DATABASE;CONNECTIONSTRING;SQLITEPATH;ODBCDRIVER;CONNECTTIMEOUT;COMMANDTIMEOUT"
secure+=";REGISTRATIONPAGEURL;BROWSERCOMMAND;LANGUAGE;OFFLINEQUEUE;COVERALLSCREENS;STARTUPWAIT"
secure+=";SETTINGSFILE;REPLACESETTINGS;UNITCODE;MACHINEKEYGROUP;AUTOSTART"
msibuild "$output.tmp" -q "UPDATE Property SET Value='$secure' WHERE Property='SecureCustomProperties'"
# wixl drops HideTarget: without its bit (0x2000) MSI logs the command line, password and all.
msibuild "$output.tmp" -q "UPDATE CustomAction SET Type=11282 WHERE Action='LabcardInstallApply'"

sign_windows_files "$output.tmp"
mv "$output.tmp" "$output"
echo "$output"
