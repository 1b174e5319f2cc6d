#!/usr/bin/env bash
# Runs the Windows build's test suite under Wine, then the Windows script test against the Linux build.
#   scripts/test-windows.sh [WINDOWS_BUILD_FOLDER [LINUX_BUILD_FOLDER]]
# Each run gets a fresh Wine prefix in a temporary folder, removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
win_build=${1:-build-windows}
linux_build=${2:-build/full}
jobs=${JOBS:-$(nproc)}

prefix=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-wineprefix-XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all
cleanup() {
    /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
    rm -rf "$prefix"
}
trap cleanup EXIT

started=$(date +%s)
# The prefix is made once, before the tests start programs in it side by side.
# One Wine server for the whole run: by default it stops a few seconds after its last program ends, and a program
# starting at that moment loses its connection ("wine client error").
/usr/lib/wine/wineserver -p
scripts/wine-run.sh wineboot -i >/dev/null 2>&1 || true
echo "=== Windows test suite under Wine"
ctest --test-dir "$win_build" --output-on-failure -j"$jobs" --timeout 600
if [ -x "$linux_build/src/quorvane-tool" ]; then
    echo "=== Windows programs against the Linux build"
    tests/windows/wine_test.sh "$win_build" "$linux_build/src/quorvane" "$linux_build/src/quorvane-tool"
else
    echo "No Linux build in $linux_build: the Windows script test is left out"
fi
echo "Windows tests took $(( ($(date +%s) - started) / 60 )) min $(( ($(date +%s) - started) % 60 )) s"
