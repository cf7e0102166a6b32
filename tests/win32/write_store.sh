#!/bin/sh
# Writes a machine store file with labcard-admin (the store file backend), for tst_win32 to
# import into wine's registry with regedit: the file must be an export Windows can take in.
# Keep the values in step with checkImportedStore in tst_win32.cpp.
set -eu
admin=$1
store=$2
mkdir -p "$(dirname "$store")"
rm -f "$store"
export LABCARD_MACHINE_STORE="$store"
"$admin" machine set-unit -1001
"$admin" machine set-computer-no 'L "B" \ 7'
