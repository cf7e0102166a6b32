#!/usr/bin/env bash
# labcard.exe and labcard-admin.exe as Windows programs proper, read from the built files with
# windres: one application manifest each (asInvoker, Windows 10/11, long paths; labcard.exe per-
# monitor v2 DPI aware), the icon, and version information carrying the project's version.
#   program_resources.sh WINDRES VERSION LABCARD_EXE LABCARD_ADMIN_EXE
set -uo pipefail
windres=$1 version=$2 labcard=$3 admin=$4
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# VERSIONINFO's four numbers for the version: 0.1 is 0, 1, 0, 0.
IFS=. read -r -a parts <<<"$version"
while [ ${#parts[@]} -lt 4 ]; do parts+=(0); done
numbers="${parts[0]}, ${parts[1]}, ${parts[2]}, ${parts[3]}"

# The text of the RT_MANIFEST resource in windres' listing, on one line: its strings unquoted
# ("" is a quote, \n a line end) and the white space between elements collapsed.
manifest_text() {
    awk '/^[0-9]+ 24 /{inside=1; next} inside && /^END/{exit} inside && /^ *"/' |
        sed -E 's/^ *"//; s/"$//; s/""/"/g; s/\\[rnt]/ /g' | tr -s ' \t\n' ' '
}

# check_program EXE NAME DPI: DPI is "dpi" for the program with windows.
check_program() {
    local exe=$1 name=$2 dpi=$3 listing manifest
    echo "== $name"
    if ! listing=$("$windres" --input-format=coff -i "$exe" -O rc 2>&1); then
        fail "$name: windres reads no resources: $listing"
        return
    fi

    # One manifest, under the number Windows reads at process start (1).
    local manifests
    manifests=$(grep -E '^[0-9A-Za-z_]+ 24 ' <<<"$listing")
    if [ "$(grep -c . <<<"$manifests")" != 1 ] || ! grep -q '^1 24 ' <<<"$manifests"; then
        fail "$name: not one manifest numbered 1: ${manifests:-none}"
    fi
    manifest=$(manifest_text <<<"$listing")
    echo "manifest: $manifest"
    grep -qE '<requestedExecutionLevel level="asInvoker"' <<<"$manifest" ||
        fail "$name: the manifest does not ask for asInvoker"
    grep -qE '<supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}" ?/>' <<<"$manifest" ||
        fail "$name: the manifest does not name Windows 10/11 as supported"
    grep -qE '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings"> ?true ?</longPathAware>' <<<"$manifest" ||
        fail "$name: the manifest is not long-path aware"
    if [ "$dpi" = dpi ]; then
        grep -qE '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings"> ?PerMonitorV2[ ,<]' <<<"$manifest" ||
            fail "$name: the manifest does not declare per-monitor v2 DPI awareness first"
    fi

    # The icon: one group (RT_GROUP_ICON) whose pictures have the six sizes. windres lists each
    # picture's width as an octal escape, 0 standing for 256.
    local groups sizes
    groups=$(grep -cE '^("[^"]+"|[0-9]+) 14 ' <<<"$listing")
    [ "$groups" = 1 ] || fail "$name: $groups icon groups, not one"
    sizes=$(awk '/^("[^"]+"|[0-9]+) 14 /{inside=1; next} inside && /^END/{exit} inside' <<<"$listing" |
        sed -nE 's/^ *"\\([0-7]{3}).*Element no.*/\1/p' |
        while read -r width; do
            width=$((8#$width))
            echo $((width == 0 ? 256 : width))
        done | tr '\n' ' ')
    [ "$sizes" = "16 24 32 48 64 256 " ] || fail "$name: icon sizes ${sizes:-none}, not 16 to 256"

    # The version information: the numbers and the texts Explorer shows, in every language block.
    grep -qx " FILEVERSION $numbers" <<<"$listing" || fail "$name: FILEVERSION is not $numbers"
    grep -qx " PRODUCTVERSION $numbers" <<<"$listing" || fail "$name: PRODUCTVERSION is not $numbers"
    local field value
    for field in FileVersion ProductVersion OriginalFilename; do
        [ "$field" = OriginalFilename ] && value=$name || value=$version
        local values
        values=$(grep -E "^ *VALUE \"$field\"," <<<"$listing")
        [ -n "$values" ] || fail "$name: no $field"
        while read -r line; do
            [ -z "$line" ] || [ "$line" = "VALUE \"$field\", \"$value\"" ] ||
                fail "$name: $line, not \"$value\""
        done <<<"$values"
    done
}

check_program "$labcard" labcard.exe dpi
check_program "$admin" labcard-admin.exe console
[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "both programs carry their manifest, icon and version $version"
