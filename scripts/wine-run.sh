#!/usr/bin/env bash
# Runs a Windows program under Wine (Debian's wine64 loader), quietly, with the MinGW runtime and the libraries the
# build used on Wine's DLL search path. WINEPREFIX: the caller's, or one kept under the temporary folder.
set -euo pipefail
loader=""
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 2>/dev/null || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then loader=$candidate; break; fi
done
if [ -z "$loader" ]; then
    echo "wine-run.sh: the wine64 loader is missing (apt-get install wine64)" >&2
    exit 127
fi
export WINEDEBUG=${WINEDEBUG:--all}
# Wine turns file names and arguments into Windows text by the locale's character set: UTF-8, as our texts are.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
    *UTF-8* | *utf8* | *UTF8* | *utf-8*) ;;
    *) export LC_ALL=C.UTF-8 ;;
esac
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="${TMPDIR:-/tmp}/quorvane-wine-$(id -u)"
fi
mkdir -p "$WINEPREFIX"

# Folders holding DLLs, as Windows paths (Wine shows the Linux root as drive Z:). The library prefixes come first
# (--prefixes=/a:/b, as the toolchain file passes them, or QUORVANE_WINDOWS_PREFIXES, a CMake list).
prefix_list=${QUORVANE_WINDOWS_PREFIXES:-}
if [[ "${1:-}" == --prefixes=* ]]; then
    prefix_list=${1#--prefixes=}
    shift
fi
dll_dirs=()
IFS=':;' read -r -a prefixes <<<"$prefix_list"
for prefix in "${prefixes[@]}"; do
    [ -d "$prefix/bin" ] && dll_dirs+=("$prefix/bin")
done
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll 2>/dev/null || echo /nonexistent/x)")
[ -d "$gcc_dir" ] && dll_dirs+=("$gcc_dir")
[ -d /usr/x86_64-w64-mingw32/lib ] && dll_dirs+=(/usr/x86_64-w64-mingw32/lib)
winepath=""
for dir in "${dll_dirs[@]}"; do
    winepath+="${winepath:+;}Z:${dir//\//\\}"
done
export WINEPATH="${winepath}${WINEPATH:+;$WINEPATH}"
exec "$loader" "$@"
