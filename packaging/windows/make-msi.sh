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
rm -rf "$stage" "$stage.out"
cmake --install "$build" --prefix "$stage" --strip >/dev/null

sign_windows_files "$stage/labcard.exe" "$stage/labcard-admin.exe"

# wixl takes the files' paths relative to the folder it runs in. The MSI is made under its own
# name in a folder of its own and moved into place when complete.
rm -f "$output"
draft=$stage.out/$(basename "$output")
mkdir -p "$stage.out"
(cd "$stage" && wixl -a x64 -D Version="$version" -o "$draft" "$here/labcard.wxs")
# The properties an administrator passes reach the part of the installation that runs as SYSTEM
# only when listed as secure; wixl writes the row with its own two.
secure="WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED"
secure+=";DATABASE;CONNECTIONSTRING;SQLITEPATH;ODBCDRIVER;CONNECTTIMEOUT;COMMANDTIMEOUT"
secure+=";REGISTRATIONPAGEURL;BROWSERCOMMAND;LANGUAGE;OFFLINEQUEUE;COVERALLSCREENS;SESSIONEND;STARTUPWAIT"
secure+=";SETTINGSFILE;REPLACESETTINGS;UNITCODE;MACHINEKEYGROUP;AUTOSTART"
msibuild "$draft" -q "UPDATE Property SET Value='$secure' WHERE Property='SecureCustomProperties'"
# wixl drops HideTarget: without its bit (0x2000) MSI logs the command line, password and all.
msibuild "$draft" -q "UPDATE CustomAction SET Type=11282 WHERE Action='LabcardInstallApply'"
# wixl places the removal of an older version after the new files, where its uninstall could
# take away what the new version's settings step has just made; it goes first instead, right
# after InstallInitialize (1500), as WiX's afterInstallInitialize has it.
msibuild "$draft" -q "UPDATE InstallExecuteSequence SET Sequence=1501 WHERE Action='RemoveExistingProducts'"
# AUTOSTART=0 leaves the feature Autostart out (a Level 0 condition; wixl writes none).
msibuild "$draft" -q "CREATE TABLE \`Condition\` (\`Feature_\` CHAR(38) NOT NULL, \`Level\` SHORT NOT NULL, \`Condition\` CHAR(255) PRIMARY KEY \`Feature_\`, \`Level\`)" \
    -q "INSERT INTO \`Condition\` (\`Feature_\`, \`Level\`, \`Condition\`) VALUES ('Autostart', 0, 'AUTOSTART=\"0\"')"

sign_windows_files "$draft"
mv "$draft" "$output"
rmdir "$stage.out"
echo "$output"
