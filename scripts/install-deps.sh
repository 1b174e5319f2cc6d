#!/usr/bin/env bash
# Installs the Debian packages a build (and, with "test", the test suite) needs; skips what is already there.
set -euo pipefail

# qttranslations5-l10n: Qt's own texts (standard buttons, file choosers) in Chinese.
packages=(cmake ninja-build g++ pkg-config qtbase5-dev qttranslations5-l10n libzip-dev libpugixml-dev nlohmann-json3-dev
          libicu-dev libxcb1-dev)
if [ "${1:-}" = "test" ]; then
    # python3-openpyxl and libreoffice-calc-nogui make and convert the workbooks of the sheet tests; man-db and
    # groff-base format the manual pages in the packaging tests; ccache keeps compiled files between test runs.
    packages+=(googletest libgtest-dev clang libclang-rt-14-dev xvfb xauth libreoffice-writer-nogui poppler-utils lintian
               fonts-wqy-microhei python3-openpyxl libreoffice-calc-nogui man-db groff-base ccache)
fi
# The Windows cross-build: compilers, Wine to run the programs, NSIS for the installer, the tools to unpack Debian
# source packages, and ImageMagick (with librsvg) for the program icon.
if [ "${1:-}" = "windows" ]; then
    packages=(cmake ninja-build pkg-config make python3 perl g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine nsis
              dpkg-dev zip unzip imagemagick librsvg2-bin qttranslations5-l10n xvfb xauth x11-utils)
fi

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Windows libraries are built from Debian's source packages: apt needs a deb-src entry for the archive it already
# uses.
if [ "${1:-}" = "windows" ] && [ -z "$(apt-cache showsrc zlib 2>/dev/null)" ]; then
    echo "Adding deb-src entries for the configured Debian archive"
    list=/etc/apt/sources.list.d/quorvane-deb-src
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -n 's/^Types:.*\bdeb\b.*/Types: deb-src/; /^#/d; p' /etc/apt/sources.list.d/debian.sources \
            | "${sudo_cmd[@]}" tee "$list.sources" >/dev/null
    fi
    if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${sudo_cmd[@]}" tee "$list.list" >/dev/null
    fi
    "${sudo_cmd[@]}" apt-get update -qq
fi
