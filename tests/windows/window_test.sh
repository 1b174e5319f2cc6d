#!/usr/bin/env bash
# The window of the Windows build under Wine on a virtual X display: it opens, shows its tabs, and closes with
# status 0 when asked to (as by the window's close button). With a second argument, a PNG of the program's own X
# window is saved there (a picture of the whole X screen comes out black under Wine).
#   tests/windows/window_test.sh PORTABLE_FOLDER [SCREENSHOT.png]
set -euo pipefail
portable=$(cd "$1" && pwd)
screenshot=${2:-}
root=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-window-test-XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
sleep 2

# A portable copy of its own, so its data folder is fresh.
cp -r "$portable" "$work/Quorvane"
# Started in its own folder, as a double click does.
(cd "$work/Quorvane" && exec "$root/scripts/wine-run.sh" "$work/Quorvane/quorvane.exe" --gui) >"$work/out.txt" 2>&1 &
program=$!

window=""
for _ in $(seq 1 120); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Quorvane"/ {print $1; exit}')
    [ -n "$window" ] && break
    sleep 1
done
if [ -z "$window" ]; then
    echo "FAIL the window did not open"; cat "$work/out.txt"; exit 1
fi
echo "ok   the window opened ($window)"
sleep 5 # the first paint
if [ -n "$screenshot" ]; then
    import -window "$window" "$screenshot"
    echo "ok   screenshot in $screenshot"
fi
# As the close button does: the window is asked to close, and the program ends by itself.
"$root/scripts/wine-run.sh" taskkill /IM quorvane.exe >/dev/null 2>&1 || true
status=0
wait "$program" || status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL the program ended with status $status"; exit 1
fi
echo "ok   the window closed with status 0"
