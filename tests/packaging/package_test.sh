#!/usr/bin/env bash
# Builds the package, unpacks it into a temporary root and runs the unpacked program in console mode with HOME and
# XDG_DATA_HOME in a temporary folder: the per-user folder is seeded, a project added there survives a restart,
# and nothing is written into the unpacked share folder. quorvane-tool, its manual page and its bash completion are
# in the package, in English and Chinese; the tool reads that per-user folder without changing it.
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/pkg" >/dev/null
deb=$(ls "$work"/pkg/quorvane_*_amd64.deb)
[ -f "$deb" ] || fail "no package built"
if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" || fail "lintian reports errors"
fi
dpkg-deb -x "$deb" "$work/unpacked"
for f in usr/bin/quorvane usr/share/quorvane/config.json usr/share/quorvane/projects.json \
         usr/share/applications/quorvane.desktop usr/share/icons/hicolor/scalable/apps/quorvane.svg \
         usr/bin/quorvane-tool usr/share/man/man1/quorvane-tool.1.gz usr/share/man/man1/quorvane.1.gz \
         usr/share/man/zh_CN/man1/quorvane.1.gz usr/share/man/zh_CN/man1/quorvane-tool.1.gz \
         usr/share/bash-completion/completions/quorvane-tool; do
    [ -e "$work/unpacked/$f" ] || fail "package lacks $f"
done
dpkg-deb -f "$deb" Depends | grep -q 'qttranslations5-l10n' || fail "Qt's Chinese texts are no dependency"
grep -q '^Name\[zh_CN\]=' "$work/unpacked/usr/share/applications/quorvane.desktop" || fail "desktop entry has no Chinese name"
share_before=$(cd "$work/unpacked/usr/share/quorvane" && find . -type f -exec md5sum {} + | sort)

mkdir -p "$work/home" "$work/cwd"
run() { (cd "$work/cwd" && env HOME="$work/home" XDG_DATA_HOME="$work/xdg" "$work/unpacked/usr/bin/quorvane" --cli); }

out=$(printf '3\nP1\n项目一\n\n\nk=v\n\n5\n' | run)
user="$work/xdg/quorvane"
[ -f "$user/config.json" ] || fail "config.json not seeded: $out"
grep -q "\"template_dir\": \"$user/templates\"" "$user/config.json" || fail "template_dir not per-user: $(cat "$user/config.json")"
grep -q "\"save_path\": \"$work/cwd/output\"" "$user/config.json" || fail "save_path not resolved: $(cat "$user/config.json")"
[ -d "$user/templates" ] || fail "template folder not created"
grep -q '"P1"' "$user/projects.json" || fail "project not stored: $out"

out=$(printf '4\n\n5\n' | run)
echo "$out" | grep -q '1. ID: P1, 名称: 项目一' || fail "project lost after restart: $out"

# The companion program reads the same per-user folder and writes nothing there.
tool() { (cd "$work/cwd" && env HOME="$work/home" XDG_DATA_HOME="$work/xdg" "$work/unpacked/usr/bin/quorvane-tool" "$@"); }
version=$(tool --version) || fail "quorvane-tool --version failed"
[ "$version" = "quorvane-tool $(dpkg-deb -f "$deb" Version)" ] || fail "quorvane-tool --version says '$version'"
user_before=$(cd "$user" && find . -type f -exec md5sum {} + | sort)
listing=$(tool list) || fail "quorvane-tool list failed"
printf '%s\n' "$listing" | grep -q "^P1	项目一	1$" || fail "quorvane-tool list lacks P1: $listing"
user_after=$(cd "$user" && find . -type f -exec md5sum {} + | sort)
[ "$user_before" = "$user_after" ] || fail "quorvane-tool changed the per-user folder"
# A user who never started quorvane: nothing is created.
out=$(cd "$work/cwd" && env HOME="$work/home2" XDG_DATA_HOME="$work/xdg2" "$work/unpacked/usr/bin/quorvane-tool" list)
[ ! -e "$work/xdg2" ] && [ ! -e "$work/home2" ] || fail "quorvane-tool created a data folder"
# The installed completion takes its commands from the installed program.
words=$(bash -c 'source "$1" && COMP_WORDS=("$2" ""); COMP_CWORD=1; _quorvane_tool;
                 printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd" "' _ \
            "$work/unpacked/usr/share/bash-completion/completions/quorvane-tool" "$work/unpacked/usr/bin/quorvane-tool")
[ "$words" = "check export generate help import list tidy" ] || fail "installed completion offers '$words'"
page=$(MANPATH="$work/unpacked/usr/share/man" MANWIDTH=80 man quorvane-tool 2>&1) || fail "man quorvane-tool failed: $page"
echo "$page" | grep -q "quorvane-tool - list projects and templates" || fail "manual page not shown: $page"
page=$(MANPATH="$work/unpacked/usr/share/man" MANWIDTH=80 man -L zh_CN quorvane-tool 2>&1) ||
    fail "man -L zh_CN quorvane-tool failed: $page"
echo "$page" | grep -q "quorvane-tool - 列出项目和模板" || fail "Chinese manual page not shown: $page"

share_after=$(cd "$work/unpacked/usr/share/quorvane" && find . -type f -exec md5sum {} + | sort)
[ "$share_before" = "$share_after" ] || fail "shipped data folder changed"
[ ! -e "$work/unpacked/usr/bin/config.json" ] || fail "wrote beside the executable"

# Without XDG_DATA_HOME the folder is ~/.local/share/quorvane.
printf '5\n' | (cd "$work/cwd" && env -u XDG_DATA_HOME HOME="$work/home" "$work/unpacked/usr/bin/quorvane" --cli) >/dev/null
[ -f "$work/home/.local/share/quorvane/config.json" ] || fail "default per-user folder not used"
# With HOME unset or empty the home folder comes from the user database, whatever the working folder. The test
# must not write into the real home folder, so a temporary folder is mounted over it in a private mount namespace.
db_home=$(getent passwd "$(id -u)" | cut -d: -f6)
if [ -n "$db_home" ] && [ -d "$db_home" ] && unshare -m --propagation private true 2>/dev/null; then
    mkdir -p "$work/dbhome" "$work/cwd2"
    out=$(unshare -m --propagation private bash -c '
        set -e
        mount --bind "$1" "$2"
        cd "$3/cwd" && printf "3\nH1\n无家\n\n\n\n5\n" | env -u HOME -u XDG_DATA_HOME "$4" --cli >/dev/null
        cd "$3/cwd2" && printf "4\n\n5\n" | env -u XDG_DATA_HOME HOME= "$4" --cli
    ' _ "$work/dbhome" "$db_home" "$work" "$work/unpacked/usr/bin/quorvane")
    echo "$out" | grep -q '1. ID: H1, 名称: 无家' || fail "HOME unset and HOME empty did not share one data folder: $out"
    grep -q '"H1"' "$work/dbhome/.local/share/quorvane/projects.json" ||
        fail "data folder not under the user database's home folder"
    [ ! -e "$work/cwd/.local" ] && [ ! -e "$work/cwd2/.local" ] || fail "data folder made under the working folder"
else
    echo "skipped: no user database home or no private mount namespace for the HOME-unset check"
fi
echo "package test passed"
